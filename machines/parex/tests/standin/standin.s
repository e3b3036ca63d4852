; Stand-in firmware for testing the Par Excellence unit without the real image.
;
; It behaves at the bus and RAM level as the front end expects of the machine:
; - each 600 Hz interrupt drives one line of the latch at $4000-$4007 (select 0-7 a board
;   file with its row and column LEDs, 8 the function keys) and reads its eight inputs, so
;   that lit LEDs are on one ninth of the time (fixed), blinking ones half of that, and key
;   and square presses are seen as they close;
; - the level key ($10) at power-on shows row LEDs $18 (level 12) after its fourth press,
;   CLEAR ($01) ends the level display;
; - key $20 opens the options display: option C on the file-c column LED, switched by
;   square c1; square e1 there switches the side byte $008B; key $40 then enters the
;   position set-up, whose CLEAR takes the piece bytes written into the board at $0080
;   (0x88 layout) into the piece list at $0320 and sets bit 7 of $0901 (book left);
; - it follows moves entered on its squares (the castling rook and the pawn taken en
;   passant, the promotion key), and unless option C is on it thinks after each one; MOVE
;   ($02) makes it think from the idle state;
; - thinking, it passes $C8A0 for every node, leaves the depth byte $00BD as the last
;   search left it for 0.2 s, then writes depth 1, 2, ... every 0.1 s with its move as the
;   principal variation ($06A0 / $0715) and an evaluation at $0360 / $0340;
; - MOVE during the search forces the move: it lights the from-square, then the to-square
;   once the from-square is pressed, then the rook's squares of a castling or the square of
;   a pawn taken en passant; for a promotion it answers the query (key $40, then a piece
;   key lights the to-square for its own piece only) until CLEAR.
; Its moves come from a table by half-move (a game from the start position, and from
; half-move 32, where a position set-up begins, a Black promotion to a knight).
;
; Variants (ca65 -D STANDIN_MODE=n): 0 as above; 1 never moves; 2 answers MOVE with an
; announcement that never ends (blinking rows, CLEAR ignored); 3 never shows level 12;
; 4 keeps its book in use after a set-up.

.setcpu "65C02"

.ifndef STANDIN_MODE
STANDIN_MODE = 0
.endif
MODE_NORMAL = 0
MODE_NEVER = 1
MODE_ANNOUNCE = 2
MODE_NO_LEVEL = 3
MODE_BOOK = 4

LATCH   = $4000
BOARD   = $80
SIDE    = $8B
DEPTH   = $BD
PIECES  = $0320
PVFROM  = $06A0
PVTO    = $0715
EVALHI  = $0360
EVALLO  = $0340
BOOK    = $0901

M_LEVEL   = 0
M_IDLE    = 1
M_OPTIONS = 2
M_SETUP   = 3
M_SEARCH  = 4
M_FROM    = 5
M_TO      = 6
M_ROOK1   = 7
M_ROOK2   = 8
M_EP      = 9
M_PROMO   = 10
M_ANNOUNCE = 11

; zero page
tick     = $10
line     = $11
fr       = $12      ; fixed rows, fixed columns, blinking rows, blinking columns
fc       = $13
br       = $14
bc       = $15
fk_prev  = $16
fk_event = $17
sq_flag  = $18
sq_event = $19
mode     = $1A
level    = $1B
optc     = $1C
halfmove = $1D
efrom    = $1E      ; the entered move's from-square, $FF none
pend_sq  = $1F      ; squares still to swallow after an entered move
pend_pro = $20      ; 1: the entered move waits for its promotion key
dcount   = $21      ; interrupts until the next depth
sdepth   = $22
mfrom    = $23      ; the machine's move
mto      = $24
mpro     = $25
aux1     = $26      ; rook from / captured pawn
aux2     = $27      ; rook to
tmp      = $28
tmp2     = $29
fk       = $2A
sqf      = $2B
sq       = $2C
nodes    = $2D
pto      = $2E      ; square of the entered move's promoted pawn
sq_state = $30      ; 8 bytes: closed ranks per file
mfrom_t  = $38
mto_t    = $39
moving   = $3A
target   = $3B
kind     = $3C
tmp3     = $3D
tmp4     = $3E

.segment "NODE"
; One node: every pass of the search comes here.
node:   inc nodes
        rts

.segment "CODE"
bits:   .byte $01, $02, $04, $08, $10, $20, $40, $80
; The start position: piece codes by square a1..h1, a2..h2 (White), a7..h7, a8..h8 (Black).
back:   .byte 8, 2, 10, 6, 4, 10, 2, 8
; piece bytes by code
code_byte: .byte $40, $50, $48, $58, $4F, $5F, $4E, $5E, $4C, $5C, $4A, $5A
; the machine's moves by halfmove: from, to (0-63), promotion code (0 none); $FF none
mv_from: .byte 12, 52, 6, 62, 5, 61, 4, 60, 11, 51, 2, 58, 1, 57
         .res 18, $FF
         .byte 9
         .res 31, $FF
mv_to:   .byte 28, 36, 21, 45, 26, 34, 6, 62, 19, 43, 38, 30, 18, 42
         .res 18, $FF
         .byte 1
         .res 31, $FF
mv_pro:  .res 32, 0
         .byte 2
         .res 31, 0
; promotion keys by code 2-5
pro_key: .byte 0, 0, $04, $08, $10, $20

reset:  sei
        ldx #$FF
        txs
        cld
        ldx #$10
        lda #0
@clr:   sta $00,x
        inx
        bne @clr
        stz $0E
        stz BOOK
        stz DEPTH
        lda #$FF
        sta efrom
        lda #1
        sta LATCH + 7          ; latch bit 7 high: select 0 reads $FF with no key
        jsr start_position
        lda #M_LEVEL
        sta mode
        cli
main:   jsr events
        lda mode
        cmp #M_SEARCH
        bne main
        jsr search_step
        bra main

; The start position on the board, indices 0-31 into the piece list.
start_position:
        ldx #0
@empty: lda #$80
        sta BOARD,x
        inx
        cpx #$78
        bne @empty
        ldy #0                  ; piece index
        ldx #0
@first: lda back,x              ; rank 1
        sta PIECES,y
        tya
        sta BOARD,x
        iny
        lda #0                  ; rank 2 pawns
        sta PIECES,y
        tya
        sta BOARD + $10,x
        iny
        lda #1                  ; rank 7 pawns
        sta PIECES,y
        tya
        sta BOARD + $60,x
        iny
        lda back,x              ; rank 8
        ora #1
        sta PIECES,y
        tya
        sta BOARD + $70,x
        iny
        inx
        cpx #8
        bne @first
        stz SIDE
        rts

; A (0-63) as a 0x88 index in X.
to88:   sta tmp
        and #$38
        clc
        adc tmp
        tax
        rts

; Lights square A alone.
show:   pha
        lsr
        lsr
        lsr
        tax
        lda bits,x
        sta fr
        pla
        and #7
        tax
        lda bits,x
        sta fc
        stz br
        stz bc
        rts

dark:   stz fr
        stz fc
        stz br
        stz bc
        rts

show_options:
        jsr dark
        lda optc
        beq @off
        lda #$04
        sta fc
@off:   rts

; Takes one key and one square event from the interrupt.
events: sei
        lda fk_event
        stz fk_event
        sta fk
        lda sq_flag
        stz sq_flag
        sta sqf
        lda sq_event
        sta sq
        cli
        lda fk
        beq @nokey
        jsr on_key
@nokey: lda sqf
        beq @done
        lda sq
        jsr on_square
@done:  rts

on_key: ldx mode
        cpx #M_LEVEL
        bne @k1
        cmp #$10
        bne @lclear
        inc level
        lda level
.if STANDIN_MODE = MODE_NO_LEVEL
        lda #$01
.else
        cmp #4
        bne @lother
        lda #$18
        bra @lshow
@lother: and #7
        tax
        lda bits,x
.endif
@lshow: sta fr
        rts
@lclear: cmp #$01
        bne @r
        lda #M_IDLE
        sta mode
        jmp dark
@k1:    cpx #M_IDLE
        bne @k2
        ldx pend_pro
        beq @idle
        jmp entry_promotion
@idle:  cmp #$20
        bne @imove
        lda #M_OPTIONS
        sta mode
        jmp show_options
@imove: cmp #$02
        bne @r
        jmp start_search
@k2:    cpx #M_OPTIONS
        bne @k3
        cmp #$40
        bne @oclear
        lda #M_SETUP
        sta mode
        jmp dark
@oclear: cmp #$01
        bne @r
        lda #M_IDLE
        sta mode
        jmp dark
@k3:    cpx #M_SETUP
        bne @k4
        cmp #$01
        bne @r
        jmp take_setup
@k4:    cpx #M_SEARCH
        bne @k5
        cmp #$02
        bne @r
        jmp force
@k5:    cpx #M_PROMO
        bne @r
        jmp promo_query
@r:     rts

on_square:
        ldx mode
        cpx #M_OPTIONS
        bne @s1
        cmp #2
        bne @side
        lda optc
        eor #1
        sta optc
        jmp show_options
@side:  cmp #4
        bne @r
        lda SIDE
        eor #$10
        sta SIDE
        rts
@s1:    cpx #M_IDLE
        bne @s2
        jmp entry_square
@s2:    cpx #M_FROM
        bne @s3
        cmp mfrom
        bne @r
        lda #M_TO
        sta mode
        lda mto
        jmp show
@s3:    cpx #M_TO
        bne @s4
        cmp mto
        bne @r
        jmp machine_move_taken
@s4:    cpx #M_ROOK1
        bne @s5
        cmp aux1
        bne @r
        lda #M_ROOK2
        sta mode
        lda aux2
        jmp show
@s5:    cpx #M_ROOK2
        beq @last
        cpx #M_EP
        bne @r
        cmp aux1
        bne @r
        jmp machine_done
@last:  cmp aux2
        bne @r
        jmp machine_done
@r:     rts

; A move entered on the squares.
entry_square:
        ldx pend_sq
        beq @new
        dec pend_sq
        bne @r
        ldx pend_pro
        bne @r
        jmp entry_done
@new:   ldx efrom
        cpx #$FF
        bne @to
        sta efrom
@r:     rts
@to:    sta tmp2                ; to
        lda efrom
        ldx tmp2
        jsr board_move          ; aux1/aux2 and the carry tell what follows
        lda #$FF
        sta efrom
        lda tmp                 ; 1 castling, 2 en passant, 3 promotion, 0 plain
        cmp #1
        bne @ep
        lda #2
        sta pend_sq
        rts
@ep:    cmp #2
        bne @pro
        lda #1
        sta pend_sq
        rts
@pro:   cmp #3
        bne entry_done
        lda #1
        sta pend_pro
        lda tmp2
        sta pto
        rts

entry_promotion:                ; A: the key pressed for the promoted pawn
        ldx #2
@find:  cmp pro_key,x
        beq @found
        inx
        cpx #6
        bne @find
        rts
@found: txa                     ; code 2-5: knight, bishop, rook, queen
        jsr promote_to
        stz pend_pro
        lda pend_sq
        bne @r
        jmp entry_done
@r:     rts

; Piece code of promotion code X (2-5) for the pawn now on square pto, into the list.
promote_to:
        lda promo_codes,x
        sta tmp
        lda pto
        jsr to88
        lda BOARD,x
        tax
        lda PIECES,x
        and #1                  ; the pawn's colour
        ora tmp
        sta PIECES,x
        rts
promo_codes: .byte 0, 0, 2, 10, 8, 6

entry_done:
        inc halfmove
        lda optc
        bne @r
        jmp start_search
@r:     rts

; Moves the piece from square A to square X on the board. tmp = 1 for a castling (aux1,
; aux2 the rook's squares, the rook moved), 2 for an en-passant capture (aux1 the taken
; pawn's square, removed), 3 for a pawn on its last rank, 0 otherwise.
board_move:
        sta mfrom_t
        stx mto_t
        stz kind
        jsr to88
        lda BOARD,x
        sta moving
        lda #$80
        sta BOARD,x
        lda mto_t
        jsr to88
        lda BOARD,x
        sta target
        lda moving
        sta BOARD,x
        ldx moving
        lda PIECES,x
        and #$FE
        cmp #4                  ; king
        bne @pawn
        lda mto_t
        sec
        sbc mfrom_t
        cmp #2
        beq @kside
        cmp #$FE
        bne @done
        lda mfrom_t             ; queen side: rook a -> d
        sec
        sbc #4
        sta aux1
        lda mfrom_t
        dec
        sta aux2
        bra @rook
@kside: lda mfrom_t
        clc
        adc #3
        sta aux1
        lda mfrom_t
        inc
        sta aux2
@rook:  lda aux1
        jsr to88
        lda BOARD,x
        pha
        lda #$80
        sta BOARD,x
        lda aux2
        jsr to88
        pla
        sta BOARD,x
        lda #1
        sta kind
        bra @done
@pawn:  cmp #0
        bne @done
        lda mto_t
        cmp #56
        bcs @prom
        cmp #8
        bcc @prom
        eor mfrom_t
        and #7
        beq @done               ; same file: a step
        lda target
        cmp #$80
        bne @done               ; a capture
        ldx moving              ; en passant: the pawn beside the from-square's rank
        lda PIECES,x
        and #1
        beq @white
        lda mto_t
        clc
        adc #8
        bra @cap
@white: lda mto_t
        sec
        sbc #8
@cap:   sta aux1
        jsr to88
        lda #$80
        sta BOARD,x
        lda #2
        sta kind
        bra @done
@prom:  lda #3
        sta kind
@done:  lda kind
        sta tmp
        rts

; The set-up's piece bytes into the piece list.
take_setup:
        ldy #0
        ldx #0
@sq:    txa
        and #$08
        bne @next
        lda BOARD,x
        cmp #$80
        beq @next
        phx
        ldx #0
@code:  cmp code_byte,x
        beq @hit
        inx
        cpx #12
        bne @code
        ldx #0
@hit:   txa
        sta PIECES,y
        plx
        tya
        sta BOARD,x
        iny
@next:  inx
        cpx #$78
        bne @sq
.if STANDIN_MODE <> MODE_BOOK
        lda #$80
        sta BOOK
.endif
        lda #32
        sta halfmove
        lda #M_IDLE
        sta mode
        jmp dark

start_search:
        lda #M_SEARCH
        sta mode
        stz sdepth
        lda #120
        sta dcount
        jmp dark

; One pass of the search: a node, and the next depth when it is due.
search_step:
        jsr node
        lda dcount
        bne @r
        lda #60
        sta dcount
        lda sdepth
        cmp #12
        beq @r
        inc sdepth
        lda sdepth
        sta DEPTH
        ldx halfmove
        cpx #64
        bcs @nopv
        lda mv_from,x
        cmp #$FF
        beq @nopv
        jsr to88
        txa
        sta PVFROM
        ldx halfmove
        lda mv_to,x
        jsr to88
        txa
        sta PVTO
        lda #$FF
        sta PVFROM + 1
        lda #$80
        sta EVALHI
        lda sdepth
        asl
        asl
        asl
        asl
        sta EVALLO
        rts
@nopv:  lda #$FF
        sta PVFROM
@r:     rts

; MOVE during the search.
force:
.if STANDIN_MODE = MODE_NEVER
        rts
.elseif STANDIN_MODE = MODE_ANNOUNCE
        lda #M_ANNOUNCE
        sta mode
        jsr dark
        lda #$81
        sta br
        rts
.else
        ldx halfmove
        cpx #64
        bcs @none
        lda mv_from,x
        cmp #$FF
        beq @none
        sta mfrom
        lda mv_to,x
        sta mto
        lda mv_pro,x
        sta mpro
        lda #M_FROM
        sta mode
        lda mfrom
        jmp show
@none:  lda #M_IDLE
        sta mode
        jmp dark
.endif

; The machine's move pressed on its to-square: on its board, then what it asks for.
machine_move_taken:
        lda mfrom
        ldx mto
        jsr board_move
        lda tmp
        cmp #1
        bne @ep
        lda #M_ROOK1
        sta mode
        lda aux1
        jmp show
@ep:    cmp #2
        bne @pro
        lda #M_EP
        sta mode
        lda aux1
        jmp show
@pro:   cmp #3
        bne machine_done
        lda mto
        sta pto
        ldx mpro
        jsr promote_to
        lda #M_PROMO
        sta mode
        jmp dark

; The promotion query: key $40, then piece keys; CLEAR ends it.
promo_query:
        cmp #$01
        beq machine_done
        cmp #$40
        beq @dark
        ldx mpro
        cmp pro_key,x
        bne @dark
        lda mto
        jmp show
@dark:  jmp dark

machine_done:
        inc halfmove
        lda #M_IDLE
        sta mode
        jmp dark

.segment "IRQ"
; One latch line per interrupt: LEDs of file `line`, its squares, or the function keys.
irq:    pha
        phx
        phy
        inc tick
        lda dcount
        beq @nod
        dec dcount
@nod:   lda #1
        sta LATCH + 4           ; LEDs off while the select changes
        sta LATCH + 5
        ldx line
        inx
        cpx #9
        bcc @sel
        ldx #0
@sel:   stx line
        txa
        sta LATCH + 0
        lsr
        sta LATCH + 1
        lsr
        sta LATCH + 2
        lsr
        sta LATCH + 3
        cpx #8
        bcs @inputs
        lda tick                ; blink phase: 64 interrupts on, 64 off
        and #$40
        beq @steady
        lda #$FF
@steady: sta tmp3
        lda br
        and tmp3
        ora fr
        and bits,x
        beq @col
        stz LATCH + 4
@col:   lda bc
        and tmp3
        ora fc
        and bits,x
        beq @inputs
        stz LATCH + 5
@inputs: ldy #7                 ; closed inputs, line 7 first
        stz tmp4
@in:    lda LATCH,y
        asl
        rol tmp4
        dey
        bpl @in
        lda tmp4
        eor #$FF                ; bit k: input k closed
        ldx line
        cpx #8
        bne @square
        tay
        eor fk_prev
        sty fk_prev
        and fk_prev             ; newly closed keys
        ora fk_event
        sta fk_event
        bra @out
@square: tay
        eor sq_state,x
        sty sq_state,x
        and sq_state,x          ; newly closed ranks of this file
        beq @out
        ldy #0
@rank:  lsr
        bcs @hit
        iny
        bra @rank
@hit:   tya                     ; square = 8 x rank + file
        asl
        asl
        asl
        ora line
        sta sq_event
        lda #1
        sta sq_flag
@out:   ply
        plx
        pla
        rti

.segment "VECTORS"
        .word reset, reset, irq
