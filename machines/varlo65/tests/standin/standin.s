; Stand-in firmware for testing the Varlo65 C unit without the real image.
;
; It behaves at the bus and RAM level as the front end expects of the machine:
; - the NMI routine (every 8,192 cycles) advances the tick count at $0E00/$0E01/$0E1C, scans
;   the eight sensor columns and one row of the key matrix (the rows alternate with bit 7 of
;   the control latch), and ends with a write to the $3800 block and the RTI at $81D7;
; - at boot it writes "V65", version 20, level 9, state 0, the start position on its 0x88
;   board at $0300 and White to move (side byte 0 at 519);
; - POS (key 1) opens the set-up mode (state 4) on an empty board: colour, piece, file,
;   rank and ENT name a piece; a colour and ENT the side to move; key 0 leaves and derives
;   the castling rights (214) from the places of kings and rooks;
; - MEM (key 2) opens the edit mode (state 3): moves of both sides are taken without a
;   reply; key 0 leaves;
; - it follows lifts and puts on the sensors: captures, castling (four changes at once),
;   en passant, promotion (state 5 until a piece key names the piece);
; - the opponent's move, or ENT, starts its search (state 1): depth 512, score 513, PV
;   520-522 and the node counter $16D8 grow; ENT makes it show its move at 542-544 (state
;   2); once the move is carried out on the sensors it returns to state 0;
; - its move is the first pawn step or knight jump to an empty square, in square order (a
;   pawn reaching the last rank promotes to a queen);
; - with a module tagged "V65L" at $4000 its first move of a game (White, from the start)
;   is e2e4 from the book, shown at once without a search.
;
; Modes (ca65 -D STANDIN_MODE=n): 0 as above; 1 never enters POS; 2 never takes a move on
; the sensors; 3 never moves after ENT; 4 shows its move with a from-square byte that is no
; 0x88 square ($1C).

.setcpu "65C02"

.ifndef STANDIN_MODE
STANDIN_MODE = 0
.endif
MODE_NOPOS  = 1
MODE_NOTAKE = 2
MODE_NOMOVE = 3
MODE_BAD88  = 4

CASTLE   = $00D6
DEPTH    = $0200
SCORE    = $0201
STATE    = $0206
SIDE     = $0207
PVLEN    = $0208
PV       = $0209
SIGN     = $0219
VERSION  = $021C
LEVEL    = $021D
SHOWN    = $021E           ; from, to, promotion
BOARD    = $0300
NODES    = $16D8
TICK0    = $0E00
TICK1    = $0E01
TICK2    = $0E1C
MODULE   = $4000

LCD      = $2000
LEDDATA  = $2400
COLSEL   = $2800
KEYS     = $2C00
SENSORS  = $3000
CONTROL  = $3400
ENDNMI   = $3800

S_IDLE   = 0
S_THINK  = 1
S_SHOWN  = 2
S_EDIT   = 3
S_POS    = 4
S_PROMO  = 5

NONE     = $FF

; zero page
keys0     = $40            ; held keys of row 0 and row 1, bit c = column c
keys1     = $41
prev0     = $42
prev1     = $43
new0      = $44
new1      = $45
row       = $46            ; $00 or $80: the row the NMI reads next
scanned   = $47            ; set by the NMI after a scan
synced    = $48            ; the occupancy has been taken over once
tmpk      = $49
sens      = $50            ; $50-$57 sensor columns as scanned (bit set = piece)
occ       = $58            ; $58-$5F occupancy the firmware has taken into account
cur       = $60            ; $60-$67 copy of sens for one pass
held      = $68            ; square of the lifted piece of the side to move, or NONE
second    = $69            ; a second one (the rook of a castling), or NONE
cap       = $6A            ; last square lifted of the other side
nchg      = $6B
bits      = $6C
file      = $6D
from_sq   = $6E
to_sq     = $6F
piece     = $70
rook_sq   = $71
rook_to   = $72
plies       = $73            ; moves made on the board since boot (0: book allowed)
prev_st   = $74            ; state to go back to after a promotion
promo_sq  = $75
chosen    = $76            ; $76 from, $77 to, $78 promotion: the move it will play
think     = $79
phase     = $7A            ; POS: 0 nothing, 1 colour, 2 piece, 3 file, 4 rank named
pcol      = $7B
ppiece    = $7C
pfile     = $7D
prank     = $7E
scratch   = $7F

.segment "HEAD"
        .byte $09, $FF, $FF                     ; also ORA #$FF, then a BBS7 byte
        .byte $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00

.segment "RESET"
reset:  sei
        cld
        ldx #$FF
        txs
        ldx #18
@copy:  lda $8000,x                             ; initial values to $0020-$0032
        sta $20,x
        dex
        bpl @copy
        stz LEDDATA
        lda #$FF
        sta COLSEL
        ldx #7
@latch: stz CONTROL,x
        dex
        bpl @latch
        lda #NONE
        sta held
        sta second
        sta cap
        sta chosen
        lda #'V'
        sta SIGN
        lda #'6'
        sta SIGN+1
        lda #'5'
        sta SIGN+2
        lda #20
        sta VERSION
        lda #9
        sta LEVEL
        lda #15
        sta CASTLE
        jsr start_board
        stz SIDE
        stz STATE
        jmp $BDBB

.segment "NMI"
nmi:    pha
        phx
        phy
        inc TICK0
        bne @scan
        inc TICK1
        bne @scan
        inc TICK2
@scan:  ldx #7
@col:   lda column_bits,x
        sta COLSEL
        lda SENSORS
        eor #$FF
        sta sens,x
        dex
        bpl @col
        lda #$FF
        sta COLSEL
        lda row
        eor #$80
        sta row
        sta CONTROL+7
        stz tmpk
        ldx #7
@key:   lda KEYS,x
        eor #$80
        asl a                                   ; C = the key is held
        rol tmpk
        dex
        bpl @key
        lda tmpk
        bit row
        bmi @row1
        sta keys0
        bra @done
@row1:  sta keys1
@done:  lda #1
        sta scanned
        ply
        plx
        pla
        sta ENDNMI
        jmp $81D7

.segment "CODEA"
; One pass of the main loop, after each scan of the NMI.
main_step:
        lda scanned
        beq @r
        stz scanned
        lda synced
        bne @go
        jsr sync
        lda #1
        sta synced
@r:     rts
@go:    jsr do_keys
        jsr do_sensors
        jsr do_think
        rts

sync:   ldx #7
@s:     lda sens,x
        sta occ,x
        dex
        bpl @s
        lda #NONE
        sta held
        sta second
        rts

start_board:
        ldx #$7F
@clr:   stz BOARD,x
        dex
        bpl @clr
        ldx #7
@set:   lda back_rank,x
        sta BOARD,x
        ora #8
        sta BOARD+$70,x
        lda #1
        sta BOARD+$10,x
        lda #9
        sta BOARD+$60,x
        dex
        bpl @set
        rts

.segment "SUB1"
        jsr $8ED9
        jsr $99C5
        rts

.segment "EX1"
; $8ED9: LDA $0E00, LSR A, then BEQ $8F06 at $8EDD.
        lda TICK0
        lsr a
        beq @even
        rts
        .res $8F06 - $8EE0, $EA
@even:  rts

.segment "EX2"
; $99C5: BRA with offset 0, then RTS at $99C7.
        .byte $80, $00
        rts

.segment "CODEB"
; Lifts and puts since the last pass, taken as a move when the machine follows the board.
do_sensors:
        ldx #7
@c:     lda sens,x
        sta cur,x
        dex
        bpl @c
        stz nchg
        ldx #7
@n:     lda cur,x
        eor occ,x
@nb:    lsr a
        bcc @nz
        inc nchg
@nz:    tay
        bne @nb
        dex
        bpl @n
        lda nchg
        bne @some
        rts
@some:  cmp #5
        bcs take_over                           ; a whole new position: no move
.if STANDIN_MODE = MODE_NOTAKE
        bra take_over
.endif
        lda STATE
        cmp #S_THINK
        beq take_over
        cmp #S_POS
        bcs take_over
        ; lifts first, then puts
        ldx #0
@lr:    lda occ,x
        eor cur,x
        and occ,x
        sta bits
        beq @ln
        stz file
@lf:    lsr bits
        bcc @ls
        jsr square_xf
        jsr lifted
@ls:    inc file
        lda file
        cmp #8
        bne @lf
@ln:    inx
        cpx #8
        bne @lr
        ldx #0
@pr:    lda occ,x
        eor cur,x
        and cur,x
        sta bits
        beq @pn
        stz file
@pf:    lsr bits
        bcc @ps
        jsr square_xf
        jsr put
@ps:    inc file
        lda file
        cmp #8
        bne @pf
@pn:    inx
        cpx #8
        bne @pr
take_over:
        ldx #7
@t:     lda cur,x
        sta occ,x
        dex
        bpl @t
        rts

; Y = 16 x rank (X) + file.
square_xf:
        txa
        asl a
        asl a
        asl a
        asl a
        ora file
        tay
        rts

lifted: lda BOARD,y
        beq @other
        and #8
        cmp SIDE
        bne @other
        lda held
        cmp #NONE
        bne @second
        sty held
        rts
@second:
        sty second
        rts
@other: sty cap
        rts

put:    lda held
        cmp #NONE
        beq @r
        cpy held
        bne @go
        lda #NONE                               ; put back where it was lifted
        sta held
@r:     rts
@go:    phx
        lda second
        cmp #NONE
        bne @castle
        sty to_sq
        lda held
        sta from_sq
        lda #NONE
        sta held
        jsr make_move
        plx
        rts
@castle:
        jsr castle
        lda #NONE
        sta held
        sta second
        plx
        rts

castle: lda held
        sta from_sq
        lda second
        sta rook_sq
        ldy from_sq
        lda BOARD,y
        and #7
        cmp #6
        beq @king
        lda second
        sta from_sq
        lda held
        sta rook_sq
@king:  lda rook_sq
        cmp from_sq
        bcc @queen_side
        lda from_sq
        clc
        adc #2
        sta to_sq
        lda from_sq
        inc a
        sta rook_to
        bra @move
@queen_side:
        lda from_sq
        sec
        sbc #2
        sta to_sq
        lda from_sq
        dec a
        sta rook_to
@move:  ldy rook_sq
        lda BOARD,y
        pha
        lda #0
        sta BOARD,y
        ldy rook_to
        pla
        sta BOARD,y
        jmp make_move

; The move from_sq -> to_sq on the firmware's board.
make_move:
        ldy from_sq
        lda BOARD,y
        sta piece
        lda #0
        sta BOARD,y
        lda piece
        and #7
        cmp #1
        bne @place
        lda from_sq
        eor to_sq
        and #7
        beq @place
        ldy to_sq
        lda BOARD,y
        bne @place
        lda piece                               ; en passant: the pawn behind the target
        and #8
        bne @black
        lda to_sq
        sec
        sbc #16
        bra @remove
@black: lda to_sq
        clc
        adc #16
@remove:
        tay
        lda #0
        sta BOARD,y
@place: ldy to_sq
        lda piece
        sta BOARD,y
        jsr update_rights
        inc plies
        lda piece
        and #7
        cmp #1
        bne finish_move
        lda to_sq
        and #$70
        beq @promotion
        cmp #$70
        bne finish_move
@promotion:
        lda STATE
        cmp #S_SHOWN
        bne @ask
        lda piece                               ; its own move: the piece it showed
        and #8
        ora SHOWN+2
        ldy to_sq
        sta BOARD,y
        bra finish_move
@ask:   sta prev_st
        lda #S_PROMO
        sta STATE
        lda to_sq
        sta promo_sq
        rts

finish_move:
        lda SIDE
        eor #8
        sta SIDE
        lda STATE
        beq @reply
        cmp #S_SHOWN
        bne @r
        stz STATE
@r:     rts
@reply: jmp start_search

update_rights:
        lda from_sq
        jsr @one
        lda to_sq
@one:   ldx #5
@l:     cmp rights_squares,x
        bne @n
        pha
        lda CASTLE
        and rights_masks,x
        sta CASTLE
        pla
@n:     dex
        bpl @l
        rts

.segment "CODEC"
; Key presses: the new ones since the last pass, by state.
do_keys:
        lda keys0
        eor prev0
        and keys0
        sta new0
        lda keys0
        sta prev0
        lda keys1
        eor prev1
        and keys1
        sta new1
        lda keys1
        sta prev1
        lda new0
        ora new1
        bne @some
        rts
@some:  lda STATE
        bne @not_idle
        lda new0
        and #$02
        beq @mem
.if STANDIN_MODE <> MODE_NOPOS
        jmp enter_pos
.else
        rts
.endif
@mem:   lda new0
        and #$04
        beq @ent
        lda #S_EDIT
        sta STATE
        rts
@ent:   lda new0
        and #$20
        beq @r
        jmp start_search
@not_idle:
        cmp #S_THINK
        bne @edit
        lda new0
        and #$20
        beq @r
        jmp show_move
@edit:  cmp #S_EDIT
        bne @pos
        lda new0
        and #$01
        beq @r
        stz STATE
        rts
@pos:   cmp #S_POS
        bne @promo
        jmp pos_keys
@promo: cmp #S_PROMO
        bne @r
        lda new1
        beq @r
        jsr row1_index
        inc a
        cmp #2
        bcc @r
        cmp #6
        bcs @r
        ora SIDE
        ldy promo_sq
        sta BOARD,y
        lda prev_st
        sta STATE
        jmp finish_move
@r:     rts

; The index of the lowest row-1 key just pressed: 0-7 for pawn/a/1 .. king/f/6, g/7, h/8.
row1_index:
        lda new1
        ldx #0
@f:     lsr a
        bcs @got
        inx
        bra @f
@got:   lda column_index,x
        rts

enter_pos:
        ldx #$7F
@clr:   stz BOARD,x
        dex
        bpl @clr
        stz phase
        lda #S_POS
        sta STATE
        rts

pos_keys:
        lda new0
        and #$40
        beq @black
        stz pcol
        lda #1
        sta phase
        rts
@black: lda new0
        and #$80
        beq @ent
        lda #8
        sta pcol
        lda #1
        sta phase
        rts
@ent:   lda new0
        and #$20
        beq @leave
        lda phase
        cmp #4
        bne @side
        lda prank
        asl a
        asl a
        asl a
        asl a
        ora pfile
        tay
        lda ppiece
        ora pcol
        sta BOARD,y
        stz phase
        rts
@side:  cmp #1
        bne @none
        lda pcol
        sta SIDE
@none:  stz phase
        rts
@leave: lda new0
        and #$01
        beq @row1
        jmp leave_pos
@row1:  lda new1
        beq @r
        jsr row1_index
        ldx phase
        cpx #1
        bne @file
        inc a
        sta ppiece
        lda #2
        sta phase
        rts
@file:  cpx #2
        bne @rank
        sta pfile
        lda #3
        sta phase
        rts
@rank:  cpx #3
        bne @r
        sta prank
        lda #4
        sta phase
@r:     rts

; Castling rights from the places of kings and rooks; the board as the sensors show it.
leave_pos:
        stz CASTLE
        lda BOARD+$04
        cmp #6
        bne @black
        lda BOARD+$07
        cmp #4
        bne @wq
        lda #1
        tsb CASTLE
@wq:    lda BOARD+$00
        cmp #4
        bne @black
        lda #2
        tsb CASTLE
@black: lda BOARD+$74
        cmp #14
        bne @done
        lda BOARD+$77
        cmp #12
        bne @bq
        lda #4
        tsb CASTLE
@bq:    lda BOARD+$70
        cmp #12
        bne @done
        lda #8
        tsb CASTLE
@done:  jsr sync
        lda #1
        sta plies
        stz STATE
        rts

.segment "CODED"
; The search starts: a book move at once, or state 1 with depth, PV and nodes cleared.
start_search:
        jsr choose_move
        lda plies
        bne @search
        lda SIDE
        bne @search
        lda MODULE
        cmp #'V'
        bne @search
        lda MODULE+1
        cmp #'6'
        bne @search
        lda MODULE+2
        cmp #'5'
        bne @search
        lda MODULE+3
        cmp #'L'
        bne @search
        lda #$14                                ; e2e4
        sta PV
        sta SHOWN
        lda #$34
        sta PV+1
        sta SHOWN+1
        stz SHOWN+2
        lda #1
        sta PVLEN
        stz DEPTH
        stz SCORE
        stz SCORE+1
        lda #S_SHOWN
        sta STATE
        rts
@search:
        stz DEPTH
        stz PVLEN
        stz SCORE
        stz SCORE+1
        stz NODES
        stz NODES+1
        stz NODES+2
        stz NODES+3
        stz think
        lda #S_THINK
        sta STATE
        rts

; The first pawn step or knight jump of the side to move to an empty square.
choose_move:
        lda #NONE
        sta chosen
        stz chosen+2
        ldx #0
@sq:    txa
        and #$88
        bne @next
        lda BOARD,x
        beq @next
        and #8
        cmp SIDE
        bne @next
        lda BOARD,x
        and #7
        cmp #1
        beq @pawn
        cmp #2
        bne @next
        ldy #7
@jump:  txa
        clc
        adc knight_steps,y
        sta scratch
        and #$88
        bne @nj
        phy
        ldy scratch
        lda BOARD,y
        ply
        cmp #0
        beq @found
@nj:    dey
        bpl @jump
        bra @next
@pawn:  txa
        ldy SIDE
        bne @down
        clc
        adc #16
        bra @step
@down:  sec
        sbc #16
@step:  sta scratch
        and #$88
        bne @next
        ldy scratch
        lda BOARD,y
        beq @found
@next:  inx
        cpx #$78
        bne @sq
        rts
@found: stx chosen
        lda scratch
        sta chosen+1
        and #$70
        beq @queen
        cmp #$70
        bne @r
@queen: lda BOARD,x
        and #7
        cmp #1
        bne @r
        lda #5
        sta chosen+2
@r:     rts

; While thinking: nodes grow, and every 64 passes an iteration ends.
do_think:
        lda STATE
        cmp #S_THINK
        bne @r
        clc
        lda NODES
        adc #7
        sta NODES
        bcc @tick
        inc NODES+1
        bne @tick
        inc NODES+2
        bne @tick
        inc NODES+3
@tick:  inc think
        lda think
        and #$3F
        bne @r
        lda chosen
        cmp #NONE
        beq @r
        lda DEPTH
        cmp #30
        bcs @r
        inc DEPTH
        clc
        adc $F829                               ; score 16 + depth
        sta SCORE
        stz SCORE+1
        lda chosen
        sta PV
        lda chosen+1
        sta PV+1
        lda #1
        sta PVLEN
@r:     rts

; ENT while thinking: the move is shown (state 2), or state 0 without a move.
show_move:
.if STANDIN_MODE = MODE_NOMOVE
        rts
.endif
        lda chosen
        cmp #NONE
        bne @have
        stz STATE
        rts
@have:
.if STANDIN_MODE = MODE_BAD88
        lda #$1C
.endif
        sta SHOWN
        lda chosen+1
        sta SHOWN+1
        lda chosen+2
        sta SHOWN+2
        lda #S_SHOWN
        sta STATE
        rts

.segment "TMPL"
; Single instructions for the tests of the translation, never reached by the program.
        adc $40                                 ; $A000
        lda ($42),y                             ; $A002
        sta ($44),y                             ; $A004
        inc $1FF0,x                             ; $A006
        tsb $4238                               ; $A009
        rol $F829                               ; $A00C
        rts                                     ; $A00F

.segment "TAIL"
        rts
        .byte $00

.segment "TABLE"
column_bits:
        .byte $FE, $FD, $FB, $F7, $EF, $DF, $BF, $7F
column_index:                                   ; row-1 column -> key index
        .byte 4, 5, 6, 0, 7, 1, 2, 3
back_rank:
        .byte 4, 2, 3, 5, 6, 3, 2, 4
knight_steps:
        .byte $21, $1F, $12, $0E, $DF, $E1, $EE, $F2
rights_squares:
        .byte $04, $07, $00, $74, $77, $70
rights_masks:
        .byte $FC, $FE, $FD, $F3, $FB, $F7

.segment "LOOP"
main_loop:
        jsr main_step
        jsr $CEBB
        jsr $D710
        jmp $D679

.segment "EX3"
; $CEBB: JSR $8459, then the RTS at $CEBE.
        jsr $8459
        rts

.segment "END2"
        jmp $BDBB

.segment "EX4"
; $D710, table bytes that decode as AND $4C3E,Y, RMB4 $7F, RTS.
        .byte $39, $3E, $4C, $47, $7F, $60

.segment "VECTORS"
        .word nmi, reset, $81D7
