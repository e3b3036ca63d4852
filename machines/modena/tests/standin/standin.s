; Stand-in firmware for testing the Modena unit without the real image.
;
; It behaves at the bus and RAM level as the front end expects of the machine:
; - the NMI routine (every 8,192 cycles) selects the eight sensor rows through $5000 and
;   reads them at $7000 with the keys hidden (control bit 0), reads the keys through a
;   pointer to $7000, and writes its four display bytes through $4000 whenever the text
;   changes, each time in the other polarity (control bit 4, the bytes complemented);
; - its board lies at $0215 + 10 x rank + file (0 empty, $10 + piece White, $20 + piece
;   Black, piece 0 pawn, 2 knight, 4 bishop, 6 rook, $A queen, $C king);
; - squares are pressed, not lifted: a move is its from and to squares, then the rook's two
;   squares of a castling, the taken pawn's square of an en passant capture, or the piece
;   key of a promotion ("Pr" on the display); "E2--" while the to square is awaited;
; - play mode shows "PLAy"; key $10 then square a8 selects the level ("LE 8"), key $80
;   confirms it; key $04 opens the MEM mode ("MEM ", moves of both sides, no reply), key $80
;   leaves it; key $08 opens the POS mode ("P05-"): two ENT clear the board, the piece keys
;   choose a piece ("P05 "), a press puts a White piece, a second press makes it Black, a
;   third takes it off; key $80 goes on to the colour ("CoL ", ENT for "CoL-"), key $80
;   again back to play mode;
; - a move of its opponent, or ENT, starts its search (a blank display): the node block at
;   $91D2 a few times per turn (its STA $0200,Y at $91EB), depth at $0033, the variation's
;   from and to squares at $0817 and $081D (21 + 10 x rank + file), the score at $085E;
;   ENT makes it move: its move on the display ("E7E5"), which the front end then presses;
;   after a promotion's two squares it shows "Pr L" and waits for the to square again;
; - its move is the first pawn step or knight jump to an empty square, in square order; a
;   pawn reaching the last rank becomes a bishop.
;
; Variants (ca65 -D STANDIN_MODE=n): 0 moves on ENT; 1 never searches; 2 moves at once
; without a search (a book move); 3 refuses the POS mode; 4 shows "LE 7" for square a8; 5
; loses the rook of a1 whenever the MEM mode is left.

.setcpu "65C02"

.ifndef STANDIN_MODE
STANDIN_MODE = 0
.endif
MODE_ENT = 0
MODE_IDLE = 1
MODE_BOOK = 2
MODE_NOPOS = 3
MODE_LE7 = 4
MODE_EXITLOSS = 5

BOARD    = $0200           ; + sq_off (square 0-63)
DEPTH    = $0033
PVFROM   = $0817
PVTO     = $081D
SCORE    = $085E

LCDPORT  = $4000
COLPORT  = $5000
CTLPORT  = $6000
INPORT   = $7000

; modes
M_PLAY   = 0
M_MEM    = 1
M_POS    = 2
M_LEVEL  = 3
M_COL    = 4
; states of play
S_IDLE   = 0
S_THINK  = 1
S_SHOWN  = 2
; what a move being entered still waits for
P_NONE   = 0
P_TO     = 1
P_CASTLE = 2
P_EP     = 3
P_PROMO  = 4

ptr46     = $46           ; the node block's SBC ($46),Y pointer: RAM at $1E00

tick      = $80
last_tick = $81
keys      = $82
prevkeys  = $83
newkeys   = $84
mode      = $85
state     = $86
side      = $87           ; 0 White to move, 1 Black
inbuf     = $88           ; $88-$8F: sensor rows as the NMI read them
prevsens  = $90           ; $90-$97
disp      = $98           ; $98-$9B: display patterns, left to right
shown     = $9C           ; $9C-$9F: the patterns last written
polarity  = $A0           ; 0 or $10
sel_from  = $A1
pend      = $A2
pend_sq   = $A3
pend_n    = $A4
mv_from   = $A5           ; the machine's move; $FF: none
mv_to     = $A6
mv_promo  = $A7
tmp       = $A8
tmp2      = $A9
sq        = $AA
piece     = $AB
pos_piece = $AC
pos_ent   = $AD
think_n   = $AE           ; 16-bit
kn        = $B0
tofile    = $B1
keyptr    = $B2           ; $7000
txtptr    = $B4           ; the texts, in ROM
k         = $B6
to_sq     = $B7
step      = $B8           ; presses of the machine's own move so far
colour    = $B9
bitn      = $BA
rank      = $BB
flags     = $BC
newbits   = $BD
scratch   = $C0           ; $C0-$C7

.segment "TABLES"
bits:       .byte 1, 2, 4, 8, 16, 32, 64, 128
colsel:     .byte $FE, $FD, $FB, $F7, $EF, $DF, $BF, $7F
kdf:        .byte 1, 2, 2, 1, $FF, $FE, $FE, $FF
kdr:        .byte 2, 1, $FF, $FE, $FE, $FF, 1, 2
file_glyph: .byte $77, $7C, $39, $5E, $79, $71, $3D, $76  ; A-H
rank_glyph: .byte $06, $5B, $4F, $66, $6D, $7D, $07, $7F  ; 1-8
; the piece of a piece key bit (pawn, knight, bishop, rook, queen, king, -, -)
key_piece:  .byte $00, $02, $04, $06, $0A, $0C, $FF, $FF
sq_off:
.repeat 64, i
        .byte $15 + 10 * (i / 8) + (i .mod 8)
.endrepeat
sq_mailbox:
.repeat 64, i
        .byte 21 + 10 * (i / 8) + (i .mod 8)
.endrepeat
start_pos:  .byte $16, $12, $14, $1A, $1C, $14, $12, $16
            .byte $10, $10, $10, $10, $10, $10, $10, $10
            .res 32, 0
            .byte $20, $20, $20, $20, $20, $20, $20, $20
            .byte $26, $22, $24, $2A, $2C, $24, $22, $26
key_table:  .word key_play, key_mem, key_pos, key_level, key_col
sq_table:   .word sq_play, sq_mem, sq_pos, sq_level, sq_none
texts:
txt_play  = * - texts
            .byte $73, $38, $77, $6E                    ; PLAy
txt_le1   = * - texts
            .byte $38, $79, $00, $06                    ; LE 1
txt_le8   = * - texts
.if STANDIN_MODE = MODE_LE7
            .byte $38, $79, $00, $07                    ; LE 7
.else
            .byte $38, $79, $00, $7F                    ; LE 8
.endif
txt_mem   = * - texts
            .byte $37, $79, $37, $00                    ; MEM
txt_posm  = * - texts
            .byte $73, $3F, $6D, $40                    ; P05-
txt_pos   = * - texts
            .byte $73, $3F, $6D, $00                    ; P05
txt_col   = * - texts
            .byte $39, $5C, $38, $00                    ; CoL
txt_colb  = * - texts
            .byte $39, $5C, $38, $40                    ; CoL-
txt_prl   = * - texts
            .byte $73, $50, $00, $38                    ; Pr L
txt_pr    = * - texts
            .byte $73, $50, $00, $00                    ; Pr
txt_blank = * - texts
            .byte $00, $00, $00, $00

.segment "CODE"

boot:   ldx #$FF
        txs
        cld
        ldx #0
@zp:    stz $00,x
        stz BOARD,x
        stz $0800,x
        inx
        bne @zp
        ldx #63
@board: ldy sq_off,x
        lda start_pos,x
        sta BOARD,y
        dex
        bpl @board
        stz keyptr
        lda #>INPORT
        sta keyptr+1
        lda #<texts
        sta txtptr
        lda #>texts
        sta txtptr+1
        stz ptr46
        lda #$1E
        sta ptr46+1
        lda #$FF
        sta sel_from
        sta mv_from
        sta shown               ; the first NMI writes the display
        ldy #txt_play
        jsr show_text
        jmp main

main:   lda tick
        cmp last_tick
        beq @work
        sta last_tick
        jsr do_keys
        jsr do_squares
@work:  lda mode
        bne main
        lda state
        cmp #S_THINK
        bne main
        jsr think
        bra main

; ---------------------------------------------------------------- keys
do_keys:
        lda prevkeys
        eor #$FF
        and keys
        sta newkeys
        lda keys
        sta prevkeys
        ldx #0
@k:     lda bits,x
        bit newkeys
        beq @n
        sta k
        phx
        jsr key_dispatch
        plx
@n:     inx
        cpx #8
        bne @k
        rts

key_dispatch:
        lda mode
        asl a
        tax
        jmp (key_table,x)

; Play mode, k the key.
key_play:
        lda pend
        cmp #P_PROMO
        bne @notpromo
        jmp promo_key
@notpromo:
        lda state
        cmp #S_THINK
        bne @notthink
        lda k
        cmp #$40
        bne @done
.if STANDIN_MODE <> MODE_IDLE
        jmp make_move
.endif
@done:  rts
@notthink:
        cmp #S_IDLE
        bne @done
        lda pend
        bne @done
        lda k
        cmp #$40
        bne @notent
        jmp start_search
@notent:
        cmp #$04
        bne @notmem
        lda #M_MEM
        sta mode
        ldy #txt_mem
        jmp show_text
@notmem:
        cmp #$08
        bne @notpos
.if STANDIN_MODE = MODE_NOPOS
        rts
.endif
        lda #M_POS
        sta mode
        stz pos_ent
        lda #$FF
        sta pos_piece
        ldy #txt_posm
        jmp show_text
@notpos:
        cmp #$10
        bne @done
        lda #M_LEVEL
        sta mode
        ldy #txt_le1
        jmp show_text

; MEM mode.
key_mem:
        lda pend
        cmp #P_PROMO
        bne @notpromo
        jmp promo_key
@notpromo:
        lda k
        cmp #$80
        bne @done
.if STANDIN_MODE = MODE_EXITLOSS
        ldx #0                  ; a1
        ldy sq_off,x
        lda #0
        sta BOARD,y
.endif
        stz mode
        stz state
        stz pend
        lda #$FF
        sta sel_from
        ldy #txt_play
        jmp show_text
@done:  rts

; POS mode: two ENT clear the board, piece keys choose the piece, $80 the colour step.
key_pos:
        lda k
        cmp #$40
        bne @notent
        inc pos_ent
        lda pos_ent
        cmp #2
        bne @done
        ldx #63
@clear: ldy sq_off,x
        lda #0
        sta BOARD,y
        dex
        bpl @clear
@done:  rts
@notent:
        cmp #$80
        bne @piece
        lda #M_COL
        sta mode
        stz colour
        ldy #txt_col
        jmp show_text
@piece: ldx #0
@find:  lsr a
        bcs @found
        inx
        bra @find
@found: lda key_piece,x
        bmi @done
        sta pos_piece
        ldy #txt_pos
        jmp show_text

; The colour step: ENT for Black, $80 back to play mode.
key_col:
        lda k
        cmp #$40
        bne @notent
        lda colour
        eor #1
        sta colour
        ldy #txt_col
        lda colour
        beq @w
        ldy #txt_colb
@w:     jmp show_text
@notent:
        cmp #$80
        bne @done
        lda colour
        sta side
        stz mode
        stz state
        stz pend
        ldy #txt_play
        jmp show_text
@done:  rts

; A promotion's piece key, for the pawn at the to square.
promo_key:
        lda k
        cmp #$02
        beq @ok
        cmp #$04
        beq @ok
        cmp #$08
        beq @ok
        cmp #$10
        bne @done
@ok:    ldx #0
@f:     lsr a
        bcs @got
        inx
        bra @f
@got:   lda key_piece,x
        sta tmp2                ; the piece nibble
        jmp complete
@done:  rts

; ---------------------------------------------------------------- squares
do_squares:
        ldx #0
@rank:  lda prevsens,x
        eor #$FF
        and inbuf,x
        sta newbits
        lda inbuf,x
        sta prevsens,x
        lda newbits
        beq @next
        stx rank
        stz bitn
@file:  lsr newbits
        bcc @nf
        lda rank
        asl a
        asl a
        asl a
        ora bitn
        sta sq
        jsr sq_dispatch
@nf:    inc bitn
        lda newbits
        bne @file
        ldx rank
@next:  inx
        cpx #8
        bne @rank
        rts

sq_dispatch:
        lda mode
        asl a
        tax
        jmp (sq_table,x)

sq_none:
        rts

sq_pos: lda pos_ent
        cmp #2
        bcc @done
        lda pos_piece
        bmi @done
        ldx sq
        ldy sq_off,x
        lda BOARD,y
        bne @taken
        lda pos_piece
        ora #$10
        sta BOARD,y
@done:  rts
@taken: bit #$10
        beq @off
        eor #$30                ; White becomes Black
        sta BOARD,y
        rts
@off:   lda #0
        sta BOARD,y
        rts

sq_play:
        lda state
        cmp #S_SHOWN
        beq machine_press
        cmp #S_THINK
        beq sq_none
sq_mem: jmp entry_press

; A press of the machine's own move: from, to, and the to square again after a promotion.
machine_press:
        lda step
        bne @to
        lda sq
        cmp mv_from
        bne @done
        inc step
@done:  rts
@to:    cmp #1
        bne @again
        lda sq
        cmp mv_to
        bne @done
        inc step
        lda mv_promo
        beq @finish
        ldy #txt_prl
        jmp show_text
@again: lda sq
        cmp mv_to
        bne @done
@finish:
        stz state
        ldy #txt_play
        jmp show_text

; A press of a move entered for the machine's opponent.
entry_press:
        lda pend
        bne @waiting
        ldx sq                  ; the from square: a piece of the side to move
        ldy sq_off,x
        lda BOARD,y
        beq @done
        jsr colour_of
        cmp side
        bne @done
        stx sel_from
        lda #P_TO
        sta pend
        txa
        jsr square_glyphs
        sta disp+1
        stx disp
        lda #$40
        sta disp+2
        sta disp+3
@done:  rts
@waiting:
        cmp #P_TO
        beq @to
        cmp #P_CASTLE
        bne @notcastle
        inc pend_n
        lda pend_n
        cmp #2
        bne @done
        jmp complete
@notcastle:
        cmp #P_EP
        bne @done
        lda sq
        cmp pend_sq
        bne @done
        jmp complete
@to:    lda sq
        cmp sel_from
        beq @done
        sta to_sq
        ldx sel_from
        ldy sq_off,x
        lda BOARD,y
        sta piece
        and #$0E
        stz tmp2                ; no promotion piece
        cmp #$0C
        bne @notking
        lda sel_from            ; a king two files away: the rook's squares follow
        and #7
        sta tmp
        lda to_sq
        and #7
        sec
        sbc tmp
        cmp #2
        beq @castle
        cmp #$FE
        bne @plain
@castle:
        lda #P_CASTLE
        sta pend
        stz pend_n
        rts
@notking:
        cmp #0
        bne @plain
        lda sel_from            ; a pawn
        eor to_sq
        and #7
        beq @straight
        ldx to_sq
        ldy sq_off,x
        lda BOARD,y
        bne @last
        lda sel_from            ; to an empty square diagonally: en passant
        and #$38
        sta tmp
        lda to_sq
        and #7
        ora tmp
        sta pend_sq
        lda #P_EP
        sta pend
        rts
@straight:
@last:  lda to_sq
        cmp #8
        bcc @promo
        cmp #56
        bcc @plain
@promo: lda #P_PROMO
        sta pend
        ldy #txt_pr
        jmp show_text
@plain: jmp complete

; A = a board byte (not 0): A = 0 White, 1 Black.
colour_of:
        and #$20
        beq @w
        lda #1
@w:     rts

; The entered move on the board (sel_from, to_sq, pend, tmp2 the promotion piece).
complete:
        ldx sel_from
        ldy sq_off,x
        lda BOARD,y
        sta piece
        lda #0
        sta BOARD,y
        lda tmp2
        beq @put
        lda piece
        and #$30
        ora tmp2
        sta piece
@put:   ldx to_sq
        ldy sq_off,x
        lda piece
        sta BOARD,y
        lda pend
        cmp #P_EP
        bne @notep
        ldx pend_sq
        ldy sq_off,x
        lda #0
        sta BOARD,y
@notep: cmp #P_CASTLE
        bne @done
        lda to_sq               ; the rook: h to f, or a to d
        cmp sel_from
        bcc @queen
        clc
        lda sel_from
        adc #3
        tax
        lda sel_from
        inc a
        bra @rook
@queen: lda sel_from
        sec
        sbc #4
        tax
        lda sel_from
        dec a
@rook:  sta tmp
        ldy sq_off,x
        lda BOARD,y
        sta piece
        lda #0
        sta BOARD,y
        ldx tmp
        ldy sq_off,x
        lda piece
        sta BOARD,y
@done:  stz pend
        lda #$FF
        sta sel_from
        lda side
        eor #1
        sta side
        lda mode
        beq @answer
        ldy #txt_mem
        jmp show_text
@answer:
        jmp start_search        ; the machine answers its opponent's move

; ---------------------------------------------------------------- search
start_search:
        lda #S_THINK
        sta state
        stz think_n
        stz think_n+1
        ldy #txt_blank
        jsr show_text
.if STANDIN_MODE = MODE_BOOK
        jmp make_move
.endif
.if STANDIN_MODE = MODE_IDLE
        rts
.endif
        stz DEPTH
        ldx #11
@pv:    stz PVFROM,x
        dex
        bpl @pv
        jmp find_move

; One turn of the search: nodes, then the depth, score and principal variation.
think:
.if STANDIN_MODE = MODE_IDLE
        rts
.endif
        ldx #5
@nodes: phx
        jsr node
        plx
        dex
        bne @nodes
        inc think_n
        bne @n
        inc think_n+1
@n:     lda think_n+1           ; depth 1 + think_n / 256, at most 40
        cmp #40
        bcs @cap
        inc a
        bra @d
@cap:   lda #40
@d:     sta DEPTH
        lda #$80                ; score 0x8180: a pawn and a half
        sta SCORE
        lda #$81
        sta SCORE+1
        lda mv_from
        cmp #$FF
        beq @nopv
        tax
        lda sq_mailbox,x
        sta PVFROM
        ldx mv_to
        lda sq_mailbox,x
        sta PVTO
@nopv:  lda #$01                ; instructions beside the search
        tsb flags
        trb flags
        bit #$80
        bit flags
        ldx #2
        bit bits,x
        lsr $1E50,x
        clv
        bvc @v
        inc $1E51
@v:     bit bits+7              ; bit 6 of $80 is 0: V clear
        bvs @v2
        stz $1E52,x
@v2:    stz $1E53
        stz scratch,x
        lda #0
        jsr untr_entry
        rts

; The shared move finder, on this board and its piece codes ($10 + piece White, $20 +
; piece Black; piece 0 pawn, 2 knight).
.macro board_y
        ldy sq_off,x
.endmacro
.macro piece_colour
        jsr colour_of
.endmacro
.macro branch_kind pawn, knight
        and #$0E
        beq pawn
        cmp #$02
        beq knight
.endmacro
.include "move_finder.inc"

; Its move on its own board and the display.
make_move:
        jsr find_move
        lda mv_from
        cmp #$FF
        bne @have
        rts                     ; no move: it goes on thinking
@have:  tax
        ldy sq_off,x
        lda BOARD,y
        sta piece
        lda #0
        sta BOARD,y
        lda mv_promo
        beq @put
        lda piece               ; a pawn becomes a bishop
        ora #$04
        sta piece
@put:   ldx mv_to
        ldy sq_off,x
        lda piece
        sta BOARD,y
        lda side
        eor #1
        sta side
        lda #S_SHOWN
        sta state
        stz step
        lda mv_from
        jsr square_glyphs
        sta disp+1
        stx disp
        lda mv_to
        jsr square_glyphs
        sta disp+3
        stx disp+2
        rts

; Y = offset of a four-pattern text: the display patterns, read through a ROM pointer.
show_text:
        ldx #0
@c:     lda (txtptr),y
        sta disp,x
        iny
        inx
        cpx #4
        bne @c
        rts

.segment "NODE"
; The node block: 20 instructions from $91D2 to the BCS at $91FD, the STA $0200,Y at
; $91EB (Y = $90: outside the board), an indexed read through the bus at $7FF1,X (X = $20:
; ROM $8011) and a pointer read SBC ($46),Y of RAM.
node:   inc $1E40               ; $91D2
        lda $1E42
        clc
        adc #$01
        sta $1E42
        ldx #$20
        lda $7FF1,x
        sta $1E43
        ldy #$90
        lda $1E41
        sta BOARD,y             ; $91EB
        ldy #$00
        sec
        lda $44
        sbc (ptr46),y
        sta $1E44
        lda $40
        and #$FF
        asl a
        bcs @out                ; $91FD
@out:   rts

.segment "UNTR"
; Left untranslated: reached from the level mode's keys through the key table, and from
; the search; it returns through RTS.
key_level:
        lda k
        cmp #$80
        bne @done
        stz mode
        ldy #txt_play
        jmp show_text
@done:  rts

sq_level:
        lda sq
        cmp #56                 ; a8
        bne @done
        ldy #txt_le8
        jmp show_text
@done:  rts

untr_entry:
        inc $1E60
        rts

.segment "RESET"
        jmp boot

.segment "NMI"
nmi:    pha
        phx
        phy
        lda polarity            ; the rows, keys hidden
        ora #$01
        sta CTLPORT
        ldx #0
@row:   lda colsel,x
        sta COLPORT
        lda INPORT
        sta inbuf,x
        inx
        cpx #8
        bne @row
        ldx #$FF
        stx COLPORT
        lda polarity            ; the keys alone
        sta CTLPORT
        lda (keyptr)
        sta keys
        ldx #3                  ; the display, when its text changed
@cmp:   lda disp,x
        cmp shown,x
        bne @changed
        dex
        bpl @cmp
        bra @end
@changed:
        lda polarity
        eor #$10
        sta polarity
        ldx #3                  ; rightmost first: the last byte written is the leftmost
@w:     lda disp,x
        sta shown,x
        ldy polarity
        beq @plain
        eor #$FF
        sta LCDPORT
        bra @nx
@plain: cmp #0
        bne @st
        stz LCDPORT
        bra @nx
@st:    sta LCDPORT
@nx:    dex
        bpl @w
        lda polarity
        sta CTLPORT
@end:   inc tick
        ply
        plx
        pla
        rti

.segment "VECTORS"
        .word nmi               ; NMI
        .word $B70E             ; reset
        .word nmi               ; IRQ (never raised)
