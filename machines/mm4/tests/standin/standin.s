; Stand-in firmware for testing the MM IV unit without the real image.
;
; It behaves at the bus and RAM level as the front end expects of the machine:
; - the NMI routine (every 8,192 cycles) scans the eight LED and sensor columns, reads both
;   key rows, shifts the four display bytes into the LCD (through a pointer to $2000) and
;   lights the side-to-move LEDs;
; - its board lies at $0416 + 10 x file + rank (0 empty, 1-6 White, 7-12 Black);
; - it follows lifts and puts on the sensors (captures, castling, en passant, promotion with
;   a number key and ENT), lighting the square of a lifted piece;
; - the level key shows "LE 1", the black key then level 9, ENT "PLAy"; the edit key opens
;   the edit mode (moves of both sides, no reply) and the exit key leaves it; POS shows
;   "P05" and takes colour, piece, file, rank and ENT per piece, a colour and ENT for the
;   side to move, ENT alone clears the board;
; - a move of its opponent, or ENT, starts its search: "----" on the display, one pass of
;   the instruction at $B6A8 per node, depth, score and principal variation written at
;   $000A, $000B, $0062 and $0120; ENT makes it move: its move on the display ("E2E4") and
;   its squares on the LEDs, then it waits until the sensors show the move;
; - its move is the first pawn step or knight jump to an empty square, in square order; a
;   pawn reaching the last rank becomes a bishop, shown by the show key and number key 1 as
;   "Pr L".
;
; Variants (ca65 -D STANDIN_MODE=n): 0 moves on ENT; 1 never searches; 2 moves at once
; without a search (a book move); 3 refuses the POS mode; 4 never comes back to "PLAy" from
; the level display; 5 loses the piece of the second move entered in the edit mode after
; power-on (its board shows the square empty); 6 loses the rook of a1 whenever the edit mode
; is left.

.setcpu "65C02"

.ifndef STANDIN_MODE
STANDIN_MODE = 0
.endif
MODE_ENT = 0
MODE_IDLE = 1
MODE_BOOK = 2
MODE_NOPOS = 3
MODE_BADLEVEL = 4
MODE_EDITLOSS = 5
MODE_EXITLOSS = 6

BOARD    = $0415           ; + square code 1 + 10 x file + rank
INFO     = $000A
DEPTH    = $000B
SCORE    = $0062
PV       = $0120

LCD      = $2000
LEDDATA  = $2400
COLSEL   = $2800
KEYS     = $2C00
SENSORS  = $3000
CONTROL  = $3400

; modes
M_PLAY   = 0
M_EDIT   = 1
M_POS    = 2
M_LEVEL  = 3
; states of play
S_IDLE   = 0
S_THINK  = 1
S_SHOWN  = 2
; pending parts of a move
P_NONE   = 0
P_CASTLE = 1
P_EP     = 2
P_PROMO  = 3

tick      = $10
last_tick = $11
keys0     = $12
keys1     = $13
prev0     = $14
prev1     = $15
new0      = $16
new1      = $17
mode      = $18
state     = $19
side      = $1A           ; 0 White to move, 1 Black
held      = $1B           ; piece lifted and not yet put, or 0
held_from = $1D
pending   = $1E
pend_sq   = $1F
disp      = $20           ; $20-$23: display patterns, left to right
inbuf     = $28           ; $28-$2F: sensor reads per rank (0 bits: a piece)
occ       = $30           ; $30-$37: occupancy per rank as last seen
ledbuf    = $38           ; $38-$3F: LED byte per column (rank)
lcdptr    = $40           ; $2000
ffptr     = $42           ; $4000: reads 0xFF
bcdptr    = $44           ; a page end in RAM, for a decimal ADC across the page
pos_col   = $46
pos_n     = $47
pos_d     = $48           ; $48-$4A
pos_colset = $4B
tmp       = $4C
tmp2      = $4D
sq        = $4E
bitm      = $4F
mv_from   = $50
mv_to     = $51
mv_promo  = $52
show_wait = $53
show_promo = $54
captured  = $55
think_n   = $56           ; 16-bit
scanned   = $58
piece     = $59
tofile    = $5A
torank    = $5B
kn        = $5C
level     = $5D
bcd       = $5E
ktmp      = $5F           ; the NMI routine's own
edit_n    = $70           ; moves completed in the edit mode (mode 5)

.segment "CODE"

boot:   ldx #$FF
        txs
        cld
        ldx #0
@zp:    stz $00,x
        stz $0100,x
        stz $0400,x
        inx
        bne @zp
        ldx #63
@board: jsr boff
        lda start_pos,x
        sta BOARD,y
        dex
        bpl @board
        lda #<LCD
        sta lcdptr
        lda #>LCD
        sta lcdptr+1
        stz ffptr
        lda #$40
        sta ffptr+1
        lda #$FE
        sta bcdptr
        lda #$1E
        sta bcdptr+1
        ldx #<txt_play
        jsr show_text
        jmp main

; Y = board offset (square code) of square X.
boff:   ldy sq_code,x
        rts

main:   lda tick
        cmp last_tick
        beq @work
        sta last_tick
        jsr keys
        jsr sensors
@work:  lda mode
        bne main
        lda state
        cmp #S_THINK
        bne main
        jsr think
        jmp main

; ---------------------------------------------------------------- keys
keys:   lda keys0               ; new = held now and not before
        tax
        eor prev0
        stx prev0
        sta tmp
        txa
        and tmp
        sta new0
        lda keys1
        tax
        eor prev1
        stx prev1
        sta tmp
        txa
        and tmp
        sta new1
        ldx #0
@r0:    lda new0
        and bits,x
        beq @n0
        phx
        jsr key0
        plx
@n0:    inx
        cpx #8
        bne @r0
        ldx #0
@r1:    lda new1
        and bits,x
        beq @n1
        phx
        lda numkey,x
        jsr number
        plx
@n1:    inx
        cpx #8
        bne @r1
        rts

; A row-0 key, X its bit.
key0:   lda mode
        cmp #M_LEVEL
        bne @notlevel
        cpx #7
        bne @lent
        lda #9
        sta level
        ldx #<txt_le9
        jmp show_text
@lent:  cpx #5
        beq @leave
        cpx #0
        bne @done
@leave:
.if STANDIN_MODE = MODE_BADLEVEL
        rts
.endif
        stz mode
        ldx #<txt_play
        jmp show_text
@notlevel:
        cmp #M_POS
        bne @notpos
        jmp pos_key
@notpos:
        cmp #M_EDIT
        bne @play
        cpx #0
        bne @eent
.if STANDIN_MODE = MODE_EXITLOSS
        ldx #0                  ; a1
        jsr boff
        lda #0
        sta BOARD,y
.endif
        stz mode
        stz state
        ldx #<txt_play
        jmp show_text
@eent:  cpx #5
        bne @done
        jmp promo_ent
@play:  cpx #5
        bne @notent
        lda pending
        cmp #P_PROMO
        bne @ent2
        jmp promo_ent
@ent2:  lda state
        beq @start
        cmp #S_THINK
        bne @done
.if STANDIN_MODE <> MODE_IDLE
        jmp make_move
.endif
@done:  rts
@start: jmp start_search
@notent:
        cpx #3
        bne @notshow
        lda show_promo
        beq @arm
        stz show_promo
        jmp show_move
@arm:   lda #1
        sta show_wait
        rts
@notshow:
        lda state
        bne @done
        cpx #4
        bne @notlev
        lda #M_LEVEL
        sta mode
        ldx #<txt_le1
        jmp show_text
@notlev:
        cpx #2
        bne @notedit
        lda #M_EDIT
        sta mode
        ldx #<txt_edit
        jmp show_text
@notedit:
        cpx #1
        bne @done
.if STANDIN_MODE = MODE_NOPOS
        rts
.endif
        lda #M_POS
        sta mode
        stz pos_n
        stz pos_colset
        ldx #<txt_pos
        jmp show_text

; A number key, A its number 1-8.
number: sta tmp
        lda mode
        cmp #M_POS
        bne @notpos
        ldx pos_n
        cpx #3
        bcs @done
        lda tmp
        sta pos_d,x
        inc pos_n
@done:  rts
@notpos:
        lda pending
        cmp #P_PROMO
        bne @show
        lda tmp                 ; a promotion piece 2-5 for the pawn just put
        cmp #2
        bcc @done
        cmp #6
        bcs @done
        ldx pend_sq
        jsr boff
        lda BOARD,y
        cmp #7
        lda tmp
        bcc @white
        adc #5                  ; C set: + 6
@white: sta BOARD,y
        rts
@show:  lda show_wait
        beq @done
        stz show_wait
        lda tmp
        cmp #1
        bne @done
        lda mv_promo
        beq @done
        lda #1
        sta show_promo
        ldx #<txt_promo
        jmp show_text

; Keys of the POS mode, X the bit of a row-0 key.
pos_key:
        cpx #0
        bne @notexit
        stz mode
        stz state
        stz pending
        stz held
        ldx #<txt_play
        jmp show_text
@notexit:
        cpx #6
        beq @colour
        cpx #7
        bne @notcol
@colour:
        txa
        and #1
        sta pos_col
        lda #1
        sta pos_colset
        stz pos_n
        rts
@notcol:
        cpx #5
        bne @done
        lda pos_n
        cmp #3
        beq @place
        cmp #0
        bne @reset
        lda pos_colset
        beq @clear
        lda pos_col
        sta side
        bra @reset
@clear: ldx #63
@c:     jsr boff
        lda #0
        sta BOARD,y
        dex
        bpl @c
        bra @reset
@place: lda pos_d+2             ; rank 1-8
        dec a
        asl a
        asl a
        asl a
        sta tmp
        lda pos_d+1             ; file 1-8
        dec a
        ora tmp
        tax
        lda pos_col
        beq @w
        lda #6
@w:     clc
        adc pos_d
        jsr boff
        sta BOARD,y
@reset: stz pos_n
        stz pos_colset
@done:  rts

promo_ent:
        lda pending
        cmp #P_PROMO
        bne @done
        stz pending
        jmp move_done
@done:  rts

; ---------------------------------------------------------------- sensors
sensors:
        lda scanned
        bne @go
        inc scanned             ; the first scan only takes the occupancy
        ldx #7
@first: lda inbuf,x
        eor #$FF
        sta occ,x
        dex
        bpl @first
        rts
@go:    ldx #0
@rank:  lda inbuf,x
        eor #$FF
        tay
        eor occ,x
        sty occ,x
        beq @next
        sta tmp2                ; changed files of this rank
        ldy #0
@file:  lda bits,y
        bit tmp2
        beq @nf
        sta bitm
        phx
        phy
        txa
        asl a
        asl a
        asl a
        ora bits_index,y
        sta sq
        lda mode
        bne @skip               ; only play and edit follow pieces
        bra @follow
@skip:  cmp #M_EDIT
        bne @after
@follow:
        lda state
        cmp #S_SHOWN
        beq @after
        lda occ,x
        and bitm
        beq @lift
        jsr put
        bra @after
@lift:  jsr lift
@after: ply
        plx
@nf:    iny
        cpy #8
        bne @file
@next:  inx
        cpx #8
        bne @rank
        lda state
        cmp #S_SHOWN
        bne @done
        jsr board_matches
        bne @done
        stz state               ; its own move carried out on the sensors
        ldx #7
@dark:  stz ledbuf,x
        dex
        bpl @dark
@done:  rts

; Z set when every rank's occupancy equals the board's.
board_matches:
        ldx #63
@sq:    jsr boff
        lda BOARD,y
        beq @empty
        txa
        lsr a
        lsr a
        lsr a
        tay
        lda sq_bit,x
        and occ,y
        beq @out1
        bra @n
@empty: txa
        lsr a
        lsr a
        lsr a
        tay
        lda sq_bit,x
        and occ,y
        bne @out
@n:     dex
        bpl @sq
        lda #0
        rts
@out1:  lda #1
@out:   rts

lift:   ldx sq
        jsr boff
        lda BOARD,y
        beq @done               ; the sensors catch up with the board
        sta piece
        lda pending
        cmp #P_EP
        bne @noep
        cpx pend_sq
        bne @noep
        lda #0
        sta BOARD,y
        stz pending
        jmp move_done
@noep:  lda held
        bne @holding
        lda piece
        sta held
        stx held_from
        lda #0
        sta BOARD,y
        txa                     ; light the square of the lifted piece
        lsr a
        lsr a
        lsr a
        tay
        lda sq_bit,x
        ora ledbuf,y
        sta ledbuf,y
@done:  rts
@holding:
        jsr colour_of_held      ; C = colour of the held piece
        lda #0
        rol a
        sta tmp
        lda piece
        cmp #7
        lda #0
        rol a
        cmp tmp
        beq @done
        lda #0                  ; a piece of the other side: captured
        ldx sq
        jsr boff
        sta BOARD,y
        lda #1
        sta captured
        rts

colour_of_held:
        lda held
        cmp #7
        rts

put:    ldx sq
        jsr boff
        lda BOARD,y
        bne @out                ; the sensors catch up with the board
        lda held
        bne @take
@out:   rts
@take:  sta piece
        sta BOARD,y
        stz held
        ldx #7
@dark:  stz ledbuf,x
        dex
        bpl @dark
        lda pending
        cmp #P_CASTLE
        bne @nocastle
        stz pending             ; the rook of a castling is down
        jmp move_done
@nocastle:
        lda piece
        cmp #7
        bcc @t
        sbc #6
@t:     sta tmp                 ; piece type 1-6
        lda sq
        and #7
        sta tofile
        lda held_from
        and #7
        sec
        sbc tofile
        sta tmp2                ; file difference
        lda tmp
        cmp #6
        bne @notking
        lda tmp2
        cmp #2
        beq @castle
        cmp #$FE
        bne @plain
@castle:
        lda #P_CASTLE
        sta pending
        rts
@notking:
        cmp #1
        bne @plain
        lda tmp2
        beq @straight
        lda captured
        bne @straight
        lda held_from           ; en passant: the pawn beside, on the from rank
        and #$38
        ora tofile
        sta pend_sq
        lda #P_EP
        sta pending
        rts
@straight:
        lda sq
        cmp #8
        bcc @promo
        cmp #56
        bcc @plain
@promo: lda piece
        clc
        adc #4                  ; pawn 1 or 7 -> queen 5 or 11
        ldx sq
        stx pend_sq
        jsr boff
        sta BOARD,y
        lda #P_PROMO
        sta pending
        stz captured
        rts
@plain: stz captured
        jmp move_done
@done:  rts

; A move of either side is complete on the board.
move_done:
.if STANDIN_MODE = MODE_EDITLOSS
        lda mode
        cmp #M_EDIT
        bne @counted
        inc edit_n
        lda edit_n
        cmp #2
        bne @counted
        ldx sq                  ; the square the piece was put on
        jsr boff
        lda #0
        sta BOARD,y
@counted:
.endif
        lda side
        eor #1
        sta side
        lda mode
        bne @done
        lda state
        bne @done
        jmp start_search        ; the machine answers its opponent's move
@done:  rts

; ---------------------------------------------------------------- search
start_search:
        lda #S_THINK
        sta state
        stz think_n
        stz think_n+1
        ldx #<txt_think
        jsr show_text
.if STANDIN_MODE = MODE_BOOK
        jmp make_move
.endif
.if STANDIN_MODE = MODE_IDLE
        rts
.endif
        stz INFO
        stz DEPTH
        ldx #15
@pv:    stz PV,x
        dex
        bpl @pv
        jsr find_move
        rts

; One turn of the search: a few nodes, then the depth, score and principal variation.
think:
.if STANDIN_MODE = MODE_IDLE
        rts
.endif
        ldx #6
@nodes: phx
        ldy #0
        jsr node
        plx
        dex
        bne @nodes
        inc think_n
        bne @n
        inc think_n+1
@n:     lda think_n             ; depth 1 + think_n / 128, at most 60
        asl a
        lda think_n+1
        rol a
        inc a
        cmp #61
        bcc @d
        lda #60
@d:     sta DEPTH
        lda #1
        sta INFO
        lda #$80                ; score 0x0180: a pawn and a half
        sta SCORE
        lda #$01
        sta SCORE+1
        lda mv_from
        cmp #$FF
        beq @nopv
        tax
        lda sq_code,x
        sta PV
        ldx mv_to
        lda sq_code,x
        sta PV+1
@nopv:  ldy #3                  ; reads beside the search: the unmapped area, decimal
        lda (ffptr),y           ; arithmetic across a page, a ROM operand
        sed
        clc
        lda bcd
        adc (bcdptr),y
        sta bcd
        cld
        bit ident
        rts

; The shared move finder, on this board and its piece codes (1-6 White, 7-12 Black).
.macro board_y
        jsr boff
.endmacro
.macro piece_colour
        cmp #7
        lda #0
        rol a
.endmacro
.macro branch_kind pawn, knight
        cmp #7
        bcc :+
        sbc #6
:       cmp #1
        beq pawn
        cmp #2
        beq knight
.endmacro
.include "move_finder.inc"

; Its move on its own board, the display and the LEDs.
make_move:
        jsr find_move
        lda mv_from
        cmp #$FF
        bne @have
        rts                     ; no move: it goes on thinking
@have:  tax
        jsr boff
        lda BOARD,y
        sta piece
        lda #0
        sta BOARD,y
        lda mv_promo
        beq @put
        lda piece               ; a pawn becomes a bishop
        clc
        adc #2
        sta piece
@put:   ldx mv_to
        jsr boff
        lda piece
        sta BOARD,y
        lda side
        eor #1
        sta side
        lda #S_SHOWN
        sta state
        stz show_promo
        stz show_wait
        ldx #7
@dark:  stz ledbuf,x
        dex
        bpl @dark
        ldx mv_from
        jsr light
        ldx mv_to
        jsr light
        jmp show_move

light:  txa
        lsr a
        lsr a
        lsr a
        tay
        lda sq_bit,x
        ora ledbuf,y
        sta ledbuf,y
        rts

; The move on the display: file letter, rank digit, file letter, rank digit.
show_move:
        lda mv_from
        jsr square_glyphs
        sta disp+1
        stx disp
        lda mv_to
        jsr square_glyphs
        sta disp+3
        stx disp+2
        rts

; X = offset of a four-pattern text in the texts table.
show_text:
        ldy #0
@c:     lda texts,x
        sta disp,y
        inx
        iny
        cpy #4
        bne @c
        rts

.segment "NODE"
; One node of the search: ten instructions, the STA $0415,Y at $B6A8 writing back the byte
; it read.
node:   inc $1E40
        inc $1E41
        inc $1E42
        inc $1E43
        sta $1E44,x
        lda $1E45
        lda $1E46
        lda BOARD,y
        sta BOARD,y
        rts

.segment "TABLES"
bits:       .byte 1, 2, 4, 8, 16, 32, 64, 128
bits_index: .byte 0, 1, 2, 3, 4, 5, 6, 7
numkey:     .byte 5, 6, 7, 1, 8, 2, 3, 4          ; row-1 bit -> number 1-8
kdf:        .byte 1, 2, 2, 1, $FF, $FE, $FE, $FF
kdr:        .byte 2, 1, $FF, $FE, $FE, $FF, 1, 2
colsel:     .byte $FE, $FD, $FB, $F7, $EF, $DF, $BF, $7F
file_glyph: .byte $77, $7C, $39, $5E, $79, $71, $3D, $76  ; A-H
rank_glyph: .byte $06, $5B, $4F, $66, $6D, $7D, $07, $7F  ; 1-8
sq_code:
.repeat 64, i
        .byte 1 + 10 * (i .mod 8) + (i / 8)
.endrepeat
sq_bit:
.repeat 64, i
        .byte 1 << (i .mod 8)
.endrepeat
start_pos:  .byte 4, 2, 3, 5, 6, 3, 2, 4
            .byte 1, 1, 1, 1, 1, 1, 1, 1
            .res 32, 0
            .byte 7, 7, 7, 7, 7, 7, 7, 7
            .byte 10, 8, 9, 11, 12, 9, 8, 10
texts:
txt_play  = * - texts
            .byte $73, $38, $77, $6E                    ; PLAy
txt_le1   = * - texts
            .byte $38, $79, $00, $06                    ; LE 1
txt_le9   = * - texts
            .byte $38, $79, $00, $6F                    ; LE 9
txt_pos   = * - texts
            .byte $73, $3F, $6D, $00                    ; P05
txt_think = * - texts
            .byte $40, $40, $40, $40                    ; ----
txt_edit  = * - texts
            .byte $79, $40, $40, $00                    ; E--
txt_promo = * - texts
            .byte $73, $50, $00, $38                    ; Pr L

.segment "IDENT"
ident:      .byte $40

.segment "RESET"
        jmp boot

.segment "NMI"
nmi:    pha
        phx
        phy
        ldx #0
@col:   lda colsel,x
        sta COLSEL
        lda ledbuf,x
        sta LEDDATA
        lda SENSORS
        sta inbuf,x
        stz LEDDATA
        lda #$FF
        sta COLSEL
        inx
        cpx #8
        bne @col
        stz CONTROL+7           ; phase 0, key row 0
        jsr read_row
        sta keys0
        ldy #0                  ; the display, rightmost digit first, complemented
        ldx #3
@lcd:   lda disp,x
        eor #$FF
        sta (lcdptr),y
        dex
        bpl @lcd
        lda #$80
        sta CONTROL+7           ; phase 1: the LCD shows them; key row 1
        jsr read_row
        sta keys1
        lda side                ; side-to-move LEDs: 2 White, 1 Black
        lsr a
        ror a
        sta CONTROL+0
        eor #$80
        sta CONTROL+1
        inc tick
        ply
        plx
        pla
        rti

; The key row selected by control bit 7: bit b set when key b is held.
read_row:
        ldx #7
@k:     lda KEYS,x
        eor #$80
        asl a
        rol ktmp
        dex
        bpl @k
        lda ktmp
        rts

.segment "VECTORS"
        .word nmi               ; NMI
        .word $CE66             ; reset
        .word nmi               ; IRQ (never raised)
