; Stand-in firmware for testing the Forte A unit without the real image.
;
; It behaves at the bus and RAM level as the front end expects of the machine:
; - the 256 Hz interrupt scans one key column and sensor rank per tick through $1E00 and
;   $1F00 and lights the LEDs of one square and of the side to move; every eighth tick it
;   turns the scans into key presses and square presses;
; - its board lies at $0300 + 16 x (8 - rank) + file (colour in the high nibble, 1 White
;   and 2 Black; pawn 0, king 1, knight 2, rook 3, bishop 4, queen 5 in the low one), its
;   ten display characters at $0C20, its move-taken byte at $0229;
; - keys 0, 13, 7 at power-on show "infini on", then 14 starts play; key 1 switches
;   referee mode ("ref on" / "ref off"); key 2 twice enters set-up ("set"), where key 6
;   clears the board, key 4 changes colour, the piece keys choose a piece, a square press
;   puts it and key 14 ends; in referee mode key 4 shows "chn color" and key 12 gives Black
;   the move;
; - it follows moves played on the sensors (the castling rook and the pawn taken en
;   passant after their LEDs, "pro" and a piece key for a promotion); in play mode it then
;   bumps $0229 and thinks: every node passes $7D08, and it writes its depth at $09EB, a
;   score word at $09AD and its move as the principal variation at $0725; Go (key 14)
;   makes it show its move on the display (White's in characters 2-5, Black's in 6-9),
;   the from-square lit, then the to-square once the from-square is pressed;
; - between interrupts it waits in the BRA-to-itself loops at $5ED0 and $5F3A; the
;   interrupt sends it to its search loop when there is thinking to do.
; Its move is the first pawn step or knight jump to an empty square, in board order from
; a8; a pawn step onto the last rank promotes to a knight, which it shows as "pro n" once
; the front end has pressed the from-square.
;
; Variants (ca65 -D STANDIN_MODE=n): 0 moves on Go; 1 answers at once without thinking
; (a book move); 2 never moves; 3 lights its from-square but shows no move; 4 refuses the
; moves played on its board.

.setcpu "65C02"
.macpack longbranch

.ifndef STANDIN_MODE
STANDIN_MODE = 0
.endif
MODE_GO = 0
MODE_BOOK = 1
MODE_NEVER = 2
MODE_LIT = 3
MODE_REFUSE = 4

KEYSEL  = $1E00
LEDSEL  = $1F00
DISPLAY = $0C20
TAKEN   = $0229
BOARD   = $0300
DEPTH   = $09EB
SCORE   = $09AD
PV      = $0725

NONE    = $FF
M_PLAY  = 0
M_REF   = 1
M_SETUP = 2
S_IDLE  = 0
S_THINK = 1
S_SHOWN = 2

tick    = $10
boot    = $11
mode    = $12
state   = $13
side    = $14           ; 0 White, 1 Black to move
ccol    = $15           ; set-up: colour of the next piece
ckind   = $16           ; set-up: piece nibble, NONE before a piece key
k2count = $17
chn     = $18
from    = $19           ; from-square of a move being played, or NONE
ep      = $1A           ; en-passant square, or NONE
stage   = $1B
promo   = $1C           ; 1 while a promotion waits for its piece key
wake    = $1D
ppiece  = $1E           ; promotion piece nibble
keys    = $20           ; $20-$27 keys held per column (bit 0 even code, bit 1 odd)
kprev   = $28
sens    = $30           ; $30-$37 squares held per row (bit 7 - file)
sprev   = $38
ledsq   = $40           ; square lit, or NONE
mfrom   = $41
mto     = $42
mflag   = $43           ; bit 0 castling, bit 1 en passant, bit 2 promotion
xn      = $44           ; extra squares still to press
xi      = $45
xq      = $46           ; $46-$47
xrf     = $48
xrt     = $49
xcap    = $4A
tmp     = $4B
tmp2    = $4C
kcode   = $4D
sq      = $4E
ktmp    = $4F
stmp    = $50
ptr     = $51           ; $51-$52
nodes   = $53           ; 16-bit
subn    = $55
depth   = $56

.segment "CODE"
bits:     .byte $01, $02, $04, $08, $10, $20, $40, $80
traitb:   .byte $40, $80
back:     .byte 3, 2, 4, 5, 1, 4, 2, 3          ; R N B Q K B N R
bootkeys: .byte 0, 13, 7, 14
knight:   .byte $21, $1F, $12, $0E, $DF, $E1, $EE, $F2
t_blank:  .byte "          "
t_infini: .byte "infini on "
t_refon:  .byte "ref on    "
t_refoff: .byte "ref off   "
t_set:    .byte "set       "
t_chn:    .byte "chn color "
t_pro:    .byte "pro       "
t_proq:   .byte "pro q     "
t_pron:   .byte "pro n     "

; Ten characters from (ptr) to the display.
say:    ldy #9
@l:     lda (ptr),y
        sta DISPLAY,y
        dey
        bpl @l
        rts

.macro SAY text
        lda #<text
        sta ptr
        lda #>text
        sta ptr+1
        jsr say
.endmacro

blank:  SAY t_blank
        rts

; The LEDs of the lit square and of the side to move, each group enabled only while its
; pattern stands on the select latch.
leds:   ldx ledsq
        cpx #NONE
        beq @trait
        txa
        lsr
        lsr
        lsr
        lsr
        tay
        lda bits,y
        sta KEYSEL
        lda #$20
        sta LEDSEL
        stz LEDSEL
        txa
        and #7
        tay
        lda bits,y
        sta KEYSEL
        lda #$40
        sta LEDSEL
        stz LEDSEL
@trait: ldy side
        lda traitb,y
        sta KEYSEL
        lda #$10
        sta LEDSEL
        stz LEDSEL
        rts

; Every eighth tick: new key presses, then new square presses.
process:
        ldx #0
@k:     lda kprev,x
        eor #$FF
        and keys,x
        sta ktmp
        lda keys,x
        sta kprev,x
        lda ktmp
        and #1
        beq @odd
        txa
        asl
        jsr key
@odd:   lda ktmp
        and #2
        beq @nk
        txa
        asl
        ora #1
        jsr key
@nk:    inx
        cpx #8
        bne @k
        ldx #0
@r:     lda sprev,x
        eor #$FF
        and sens,x
        sta stmp
        lda sens,x
        sta sprev,x
        ldy #0
@f:     asl stmp
        bcc @nf
        txa
        asl
        asl
        asl
        asl
        sta tmp2
        tya
        ora tmp2
        jsr square
@nf:    iny
        cpy #8
        bne @f
        inx
        cpx #8
        bne @r
        rts

; A key press (A = code). Keeps X and Y.
key:    phx
        phy
        sta kcode
        lda boot
        cmp #4
        bcs @run
        tax
        lda kcode
        cmp bootkeys,x
        jne @out
        inc boot
        lda boot
        cmp #3
        bne @b4
        SAY t_infini
        jmp @out
@b4:    cmp #4
        jne @out
        jsr blank
        jmp @out
@run:   lda kcode
        cmp #2
        beq @k2
        stz k2count
@k2:    lda mode
        cmp #M_SETUP
        bne @play
        jsr setup_key
        jmp @out
@play:  lda state
        cmp #S_THINK
        bne @idle
        lda kcode
        cmp #14
        jne @out
.if STANDIN_MODE <> MODE_NEVER
        jsr show_move
.endif
        jmp @out
@idle:  cmp #S_SHOWN
        jeq @out
        lda promo
        beq @keys
        jsr promo_key
        jmp @out
@keys:  lda kcode
        cmp #1
        bne @n1
        lda #NONE
        sta from
        lda mode
        bne @roff
        lda #M_REF
        sta mode
        SAY t_refon
        jmp @out
@roff:  stz mode
        SAY t_refoff
        jmp @out
@n1:    cmp #2
        bne @n2
        inc k2count
        lda k2count
        cmp #2
        jne @out
        stz k2count
        lda #M_SETUP
        sta mode
        stz ccol
        lda #NONE
        sta ckind
        sta from
        SAY t_set
        jmp @out
@n2:    cmp #4
        bne @n4
        lda mode
        cmp #M_REF
        jne @out
        lda #1
        sta chn
        SAY t_chn
        jmp @out
@n4:    cmp #12
        bne @n12
        lda chn
        jeq @out
        stz chn
        lda #1
        sta side
        SAY t_refon
        jmp @out
@n12:   cmp #14
        jne @out
        lda mode
        jne @out
        jsr start_think
@out:   ply
        plx
        rts

setup_key:
        lda kcode
        cmp #6
        bne @s6
        ldx #$77
@clr:   stz BOARD,x
        dex
        bpl @clr
        rts
@s6:    cmp #4
        bne @s4
        lda ccol
        eor #1
        sta ccol
        rts
@s4:    cmp #14
        bne @s14
        stz mode
        stz side
        lda #NONE
        sta ep
        jmp blank
@s14:   jsr piece_of_key
        cmp #NONE
        beq @sx
        sta ckind
@sx:    rts

; The piece nibble of a piece key (A = code), or NONE.
piece_of_key:
        cmp #11
        bne @p1
        lda #0
        rts
@p1:    cmp #7
        bne @p2
        lda #2
        rts
@p2:    cmp #5
        bne @p3
        lda #4
        rts
@p3:    cmp #9
        bne @p4
        lda #3
        rts
@p4:    cmp #3
        bne @p5
        lda #5
        rts
@p5:    cmp #1
        bne @p6
        lda #1
        rts
@p6:    lda #NONE
        rts

promo_key:
        lda kcode
        cmp #1                  ; the king is no promotion piece
        beq @px
        cmp #11
        beq @px
        jsr piece_of_key
        cmp #NONE
        beq @px
        sta ppiece
        stz promo
        jsr blank
        jmp finish_user
@px:    rts

; A square press (A = square). Keeps X and Y.
square: phx
        phy
        sta sq
        lda boot
        cmp #4
        jcc @out
        lda mode
        cmp #M_SETUP
        bne @game
        lda ckind
        cmp #NONE
        jeq @out
        lda ccol
        inc a
        asl
        asl
        asl
        asl
        ora ckind
        ldx sq
        sta BOARD,x
        jmp @out
@game:  lda state
        cmp #S_SHOWN
        bne @nshown
        jsr machine_press
        jmp @out
@nshown:
        cmp #S_THINK
        jeq @out
.if STANDIN_MODE = MODE_REFUSE
        jmp @out
.endif
        lda promo
        jne @out
        lda xn
        bne @extra
        lda from
        cmp #NONE
        bne @to
        ldx sq                  ; a from-square holds a piece of the side to move
        lda BOARD,x
        jeq @out
        lsr
        lsr
        lsr
        lsr
        dec a
        cmp side
        jne @out
        lda sq
        sta from
        jmp @out
@to:    sta mfrom
        lda sq
        sta mto
        lda #NONE
        sta from
        jsr extras
        lda mflag
        and #4
        beq @chk
        lda #1
        sta promo
        SAY t_pro
        jmp @out
@chk:   lda xn
        bne @light
        lda #5
        sta ppiece
        jsr finish_user
        jmp @out
@light: lda xq
        sta ledsq
        stz xi
        jmp @out
@extra: ldx xi
        lda xq,x
        cmp sq
        jne @out
        inc xi
        lda xi
        cmp xn
        beq @xdone
        tax
        lda xq,x
        sta ledsq
        jmp @out
@xdone: stz xn
        lda #NONE
        sta ledsq
        lda #5
        sta ppiece
        jsr finish_user
@out:   ply
        plx
        rts

; What the move mfrom-mto needs besides its two squares: the castling rook's squares, the
; square of a pawn taken en passant, a promotion.
extras: stz xn
        stz mflag
        ldx mfrom
        lda BOARD,x
        sta tmp
        and #$0F
        cmp #1
        bne @pawn
        lda mto
        sec
        sbc mfrom
        cmp #2
        beq @ks
        cmp #$FE
        bne @done
        lda mfrom               ; queen side: rook from file a to file d
        sec
        sbc #4
        sta xrf
        lda mfrom
        dec a
        sta xrt
        bra @castle
@ks:    lda mfrom
        clc
        adc #3
        sta xrf
        lda mfrom
        inc a
        sta xrt
@castle:
        lda xrf
        sta xq
        lda xrt
        sta xq+1
        lda #2
        sta xn
        lda #1
        sta mflag
        rts
@pawn:  cmp #0
        bne @done
        lda mto
        cmp ep
        bne @promo
        tax
        lda BOARD,x
        bne @promo
        lda tmp                 ; the pawn taken stands behind the square passed over
        and #$F0
        cmp #$10
        bne @black
        lda mto
        clc
        adc #16
        bra @cap
@black: lda mto
        sec
        sbc #16
@cap:   sta xcap
        sta xq
        lda #1
        sta xn
        lda #2
        sta mflag
@promo: lda mto
        and #$70
        beq @yes
        cmp #$70
        bne @done
@yes:   lda mflag
        ora #4
        sta mflag
@done:  rts

; Plays mfrom-mto on the board with its extras and the promotion piece ppiece.
apply:  ldx mfrom
        lda BOARD,x
        sta tmp
        stz BOARD,x
        lda mflag
        and #1
        beq @nc
        ldx xrf
        lda BOARD,x
        stz BOARD,x
        ldx xrt
        sta BOARD,x
@nc:    lda mflag
        and #2
        beq @ne
        ldx xcap
        stz BOARD,x
@ne:    lda mflag
        and #4
        beq @np
        lda tmp
        and #$F0
        ora ppiece
        sta tmp
@np:    lda #NONE               ; a double step leaves its en-passant square
        sta ep
        lda tmp
        and #$0F
        bne @put
        lda mto
        sec
        sbc mfrom
        cmp #32
        beq @dbl
        cmp #$E0
        bne @put
@dbl:   lda mto
        clc
        adc mfrom
        ror
        sta ep
@put:   ldx mto
        lda tmp
        sta BOARD,x
        rts

finish_user:
        jsr apply
        lda side
        eor #1
        sta side
        lda mode
        bne @ref
        inc TAKEN
        jsr start_think
@ref:   rts

; The machine's move for the side to move into mfrom-mto (mfrom NONE when it has none).
choose: lda #NONE
        sta mfrom
        stz mflag
        lda side
        inc a
        asl
        asl
        asl
        asl
        sta tmp2                ; colour nibble of the side
        ldx #0
@sq:    txa
        and #$88
        bne @next
        lda BOARD,x
        beq @next
        and #$F0
        cmp tmp2
        bne @next
        lda BOARD,x
        and #$0F
        beq @pawn
        cmp #2
        beq @kn
        bra @next
@pawn:  txa
        ldy side
        bne @pb
        sec
        sbc #16
        bra @pt
@pb:    clc
        adc #16
@pt:    tay
        and #$88
        bne @next
        lda BOARD,y
        bne @next
        tya                     ; onto the last rank: a promotion
        and #$70
        beq @prm
        cmp #$70
        bne @mv
@prm:   lda #4
        sta mflag
@mv:    stx mfrom
        sty mto
        rts
@kn:    stz ktmp
@kl:    ldy ktmp
        txa
        clc
        adc knight,y
        tay
        and #$88
        bne @kx
        lda BOARD,y
        bne @kx
        stx mfrom
        sty mto
        rts
@kx:    inc ktmp
        lda ktmp
        cmp #8
        bne @kl
@next:  inx
        cpx #$78
        bne @sq
        rts

start_think:
        jsr choose
        lda mfrom
        cmp #NONE
        beq @none
.if STANDIN_MODE = MODE_BOOK
        jmp show_move
.else
        lda #S_THINK
        sta state
        stz depth
        stz subn
        lda #1
        sta wake
.endif
@none:  rts

; The move on the display and its from-square lit.
show_move:
        lda #S_SHOWN
        sta state
        stz stage
        lda mfrom
        sta ledsq
        jsr blank
.if STANDIN_MODE <> MODE_LIT
        ldy #2
        lda side
        beq @w
        ldy #6
@w:     lda mfrom
        jsr put_square
        lda mto
        jsr put_square
.endif
        rts

put_square:
        pha
        and #7
        clc
        adc #'a'
        sta DISPLAY,y
        iny
        pla
        lsr
        lsr
        lsr
        lsr
        sta tmp2
        lda #'8'
        sec
        sbc tmp2
        sta DISPLAY,y
        iny
        rts

; The front end carries out the machine's move: from-square, then to-square. A promotion
; shows its piece, always a knight, as "pro n" once the from-square is pressed.
machine_press:
        lda stage
        bne @to
        lda sq
        cmp mfrom
        bne @x
        lda mto
        sta ledsq
        inc stage
        lda mflag
        and #4
        beq @x
        lda #2
        sta ppiece
        SAY t_pron
        rts
@to:    lda sq
        cmp mto
        bne @x
        jsr apply
        lda #NONE
        sta ledsq
        lda #S_IDLE
        sta state
        lda side
        eor #1
        sta side
        jmp blank
@x:     rts

.segment "IDLE1"
idle1:  bra idle1

.segment "IDLE2"
idle2:  bra idle2

.segment "IRQ"
irq:    pha
        phx
        phy
        lda tick
        and #7
        tax
        stz LEDSEL
        lda bits,x
        sta KEYSEL
        lda KEYSEL
        eor #$FF
        lsr
        lsr
        lsr
        lsr
        lsr
        lsr
        sta keys,x
        lda LEDSEL
        eor #$FF
        sta sens,x
        jsr leds
        inc tick
        lda tick
        and #7
        bne @wake
        jsr process
@wake:  lda wake                ; thinking to do: the idle loop returns into the search
        beq @ret
        tsx
        lda $0106,x
        cmp #>idle1
        bne @i2
        lda $0105,x
        cmp #<idle1
        beq @go
@i2:    lda $0106,x
        cmp #>idle2
        bne @ret
        lda $0105,x
        cmp #<idle2
        bne @ret
@go:    lda #<think
        sta $0105,x
        lda #>think
        sta $0106,x
        stz wake
@ret:   ply
        plx
        pla
        rti

.segment "THINK"
; The search: one node per turn, each with a little work; a depth more every 256 nodes, up
; to 12, with the score word and the principal variation (the chosen move).
think:  lda state               ; $7D00
        cmp #S_THINK            ; $7D02
        beq node                ; $7D04
        bra out                 ; $7D06
node:   inc nodes               ; $7D08, the node address
        bne @n
        inc nodes+1
@n:     ldy #8
@work:  lda BOARD+$60,y
        adc tmp
        sta tmp
        dey
        bne @work
        inc subn
        bne think
        lda depth
        cmp #12
        bcs think
        inc depth
        lda depth
        sta DEPTH
        lda #$80
        sta SCORE
        lda depth
        asl
        asl
        asl
        asl
        sta SCORE+1
        lda mfrom
        sta PV
        lda mto
        sta PV+1
        stz PV+2
        stz PV+3
        bra think
out:    jmp idle2

.segment "RESET"
reset:  sei
        ldx #$FF
        txs
        cld
        ldx #0
@z:     stz $00,x
        inx
        bne @z
        ldx #$7F
@b:     stz BOARD,x
        dex
        bpl @b
        ldx #7
@s:     lda back,x
        ora #$20
        sta BOARD+$00,x         ; rank 8
        lda #$20
        sta BOARD+$10,x         ; Black pawns
        lda #$10
        sta BOARD+$60,x         ; White pawns
        lda back,x
        ora #$10
        sta BOARD+$70,x         ; rank 1
        dex
        bpl @s
        jsr blank
        lda #NONE
        sta from
        sta ep
        sta ledsq
        sta ckind
        stz TAKEN
        cli
        jmp idle1

.segment "VECTORS"
        .word irq, reset, irq
