; Stand-in firmware for testing the Victoria unit without the real image.
;
; It behaves at the bus and RAM level as the front end expects of the machine:
; - the interrupt routine (every 8,192 cycles) scans one column per tick: it writes the
;   column's LED byte to the port and reads the column's input, so it acknowledges the tick;
; - the main loop turns the scans into key presses and sensor changes;
; - its board lies at $0500 + 16 x rank + file, $FF empty, piece codes 0-11;
; - it follows lifts and puts (captures, castling, en passant, promotion with a piece key),
;   takes a FEN set-up through its set-up keys, and in mode arbitre takes moves of both
;   sides without answering;
; - a colour key, or a move of its opponent outside mode arbitre, starts its search: every
;   node passes the instruction at the hook address $A91D; Stop makes it move;
; - its move is the first pawn step (not onto the last rank) or knight step to an empty
;   square, in square order; it lights the from and to squares on the LEDs, bumps $05FF and
;   waits until the sensors show its move.
;
; Variants (ca65 -D STANDIN_MODE=n): 0 moves on Stop; 1 never searches (no node, no move);
; 2 moves at once without a node (a book move); 3 also moves by itself after SELF_NODES nodes;
; 4 as 0 but blind to the sensor board (it never follows a move played on it).

.setcpu "65C02"

.ifndef STANDIN_MODE
STANDIN_MODE = 0
.endif
MODE_STOP = 0
MODE_IDLE = 1
MODE_BOOK = 2
MODE_SELF = 3
MODE_BLIND = 4
SELF_NODES = 3000

PORT      = $1000
BOARD     = $0500
MOVES     = $05FF          ; bumped at every move of the machine

NONE      = $FF
ST_IDLE   = 0
ST_THINK  = 1
ST_SHOWN  = 2

state     = $10
setup     = $11
arbitre   = $12
mcolour   = $13           ; colour the machine plays: 0 White, 1 Black
held      = $14           ; piece lifted and not yet put, or NONE
promo     = $15           ; square of a pawn just promoted (a piece key may change it)
cur_col   = $16           ; set-up: colour and piece code of the next piece put
cur_type  = $17
stop_req  = $18
keys0     = $19
keys1     = $1A
new0      = $1B
new1      = $1C
tmp       = $1D
scans     = $1E           ; +1 at every full scan of the ten columns
last_scan = $1F
inbuf     = $20           ; $20-$29: last input read per column
column    = $2A
ticks     = $2B           ; 16-bit
think_n   = $2D           ; 16-bit nodes of the current search
sq        = $2F
prevocc   = $30           ; $30-$37: occupancy per file as last seen
occ       = $38
file      = $39
bitmask   = $3A
target    = $3B
piece     = $3C
nodes     = $3D           ; 16-bit, all nodes
ledbuf    = $40           ; $40-$49
kn        = $4A

.segment "BOOT"
boot:   sei
        ldx #$FF
        txs
        cld
        jsr init                ; the image begins SEI, LDX #$FF, TXS, CLD, JSR $804D
        jmp main

.segment "INIT"
init:   ldx #0
        lda #0
@zp:    sta $00,x               ; zero page
        inx
        bne @zp
        ldx #0
        lda #NONE
@board: sta BOARD,x             ; the whole board page empty ($05FF too, set below)
        inx
        bne @board
        lda #0
        sta MOVES
        ldx #7
@back:  lda back_rank,x
        sta BOARD,x             ; White pieces on rank 1
        ora #1
        sta BOARD+$70,x         ; Black pieces on rank 8
        lda #0
        sta BOARD+$10,x         ; White pawns
        lda #1
        sta BOARD+$60,x         ; Black pawns
        lda #$C3
        sta prevocc,x
        dex
        bpl @back
        lda #NONE
        sta held
        sta promo
        lda #1
        sta mcolour             ; by default the machine answers White's first move
        ldx #9
        lda #$FF
@in:    sta inbuf,x             ; nothing held, every square seen as it is at start
        dex
        bpl @in
        ldx #7
@occ:   lda #$3C
        sta inbuf+1,x
        dex
        bpl @occ
        rts

.segment "CODE"
back_rank: .byte 8, 2, 6, 10, 4, 6, 2, 8        ; R N B Q K B N R
piece_key: .byte 0, 2, 6, 8, 10, 4              ; keys P N B R Q K -> piece code
bits:      .byte 1, 2, 4, 8, 16, 32, 64, 128
knight:    .byte $21, $1F, $12, $0E, $DF, $E1, $EE, $F2

main:   cli
@loop:  lda scans
        cmp last_scan
        beq @noscan
        sta last_scan
        jsr scan
@noscan:
        lda state
        cmp #ST_THINK
        bne @loop
.if STANDIN_MODE <> MODE_IDLE
        jsr node
        lda stop_req
        beq @self
        stz stop_req
        jsr make_move
@self:
.if STANDIN_MODE = MODE_SELF
        lda think_n+1
        cmp #>SELF_NODES
        bcc @loop
        jsr make_move
.endif
.endif
        jmp @loop

; One full scan seen: keys first, then the sensors.
scan:   lda keys0
        eor #$FF
        sta tmp
        lda inbuf
        eor #$FF
        sta keys0
        and tmp
        sta new0
        lda keys1
        eor #$FF
        sta tmp
        lda inbuf+9
        eor #$FF
        sta keys1
        and tmp
        sta new1
        jsr keys_line0
        jsr keys_line1
        jmp sensors

keys_line0:
        lda new0
        bit #$80
        beq @arb
        lda #1                  ; second key of the set-up sequence: set-up mode
        sta setup
        stz arbitre
        lda #NONE
        sta held
        sta promo
        lda new0
@arb:   bit #$10
        beq @stop
        lda setup
        bne @stop0
        lda #1
        sta arbitre
@stop0: lda new0
@stop:  bit #$02
        beq @done
        lda setup
        beq @search
        stz setup               ; Stop ends the set-up
        rts
@search:
        lda state
        cmp #ST_THINK
        bne @done
        lda #1
        sta stop_req
@done:  rts

keys_line1:
        lda new1
        and #$C0
        beq @piece
        ldx #0
        cmp #$40
        beq @col
        inx
@col:   lda setup
        beq @start
        stx cur_col
        bra @piece
@start: stx mcolour             ; a colour key: the machine plays that colour, now
        stz arbitre
        lda #NONE
        sta held
        sta promo
        jsr start_search
@piece: lda new1
        and #$3F
        beq @done
        ldx #0
@find:  lsr a
        bcs @found
        inx
        bra @find
@found: lda piece_key,x
        ldy setup
        beq @promo
        sta cur_type
        rts
@promo: ldy promo               ; a piece key after a promotion chooses the new piece
        cpy #NONE
        beq @done
        sta tmp
        lda BOARD,y
        and #1
        ora tmp
        sta BOARD,y
        lda #NONE
        sta promo
@done:  rts

start_search:
        lda state
        cmp #ST_THINK
        beq @done
        lda #ST_THINK
        sta state
        stz stop_req
        stz think_n
        stz think_n+1
.if STANDIN_MODE = MODE_BOOK
        jsr make_move
.endif
@done:  rts

; Sensor changes since the last scan become lifts and puts, square by square.
sensors:
.if STANDIN_MODE = MODE_BLIND
        rts
.endif
        ldx #0
@file:  stx file
        txa
        eor #7
        tay
        lda inbuf+1,y           ; column 1 + (file xor 7) reads this file
        eor #$FF
        sta occ
        eor prevocc,x
        beq @next
        sta tmp                 ; changed bits
        lda occ
        sta prevocc,x
        lda state
        cmp #ST_SHOWN
        beq @next               ; own move being carried out: only watch the sensors
        ldy #0
@rank:  lda bits,y
        bit tmp
        beq @nr
        sta bitmask
        tya
        asl a
        asl a
        asl a
        asl a
        ora file
        sta sq
        phy
        lda occ
        and bitmask
        beq @lift
        jsr put
        bra @after
@lift:  jsr lift
@after: ply
@nr:    iny
        cpy #8
        bne @rank
@next:  ldx file
        inx
        cpx #8
        bne @file
        lda state
        cmp #ST_SHOWN
        bne @done
        jsr board_matches       ; own move carried out on the sensors: wait again
        bne @done
        lda #ST_IDLE
        sta state
@done:  rts

; Z set when every file's occupancy equals the board's.
board_matches:
        ldx #0
@f:     stx file
        stz occ
        ldy #7
@r:     tya
        asl a
        asl a
        asl a
        asl a
        ora file
        tax
        lda BOARD,x
        cmp #NONE
        beq @empty
        lda bits,y
        ora occ
        sta occ
@empty: dey
        bpl @r
        ldx file
        lda occ
        cmp prevocc,x
        bne @out
        inx
        cpx #8
        bne @f
        lda #0
@out:   rts

lift:   ldx sq
        lda setup
        beq @play
        lda #NONE
        sta BOARD,x
        rts
@play:  lda BOARD,x
        cmp #NONE
        beq @done
        sta piece
        lda #NONE
        sta promo
        lda held
        cmp #NONE
        beq @take
        eor piece
        and #1
        beq @take
        lda #NONE               ; a piece of the other colour while one is held: captured
        sta BOARD,x
        rts
@take:  lda piece
        sta held
        lda #NONE
        sta BOARD,x
@done:  rts

put:    ldx sq
        lda setup
        beq @play
        lda cur_type
        ora cur_col
        sta BOARD,x
        rts
@play:  lda held
        cmp #NONE
        beq @done
        sta piece
        lda #NONE
        sta held
        lda piece
        cmp #2
        bcs @place              ; not a pawn
        lsr a                   ; C = colour
        bcs @black
        cpx #$70
        bcc @place
        bra @queen
@black: cpx #$08
        bcs @place
@queen: lda piece
        and #1
        ora #10
        sta piece
        stx promo
@place: lda piece
        sta BOARD,x
        lda arbitre
        bne @done
        lda state
        bne @done
        lda piece               ; the opponent moved: answer
        and #1
        cmp mcolour
        beq @done
        jsr start_search
@done:  rts

; The machine's move, on its own board. C clear when it has none.
make_move:
        ldx #0
@sq:    txa
        and #$88
        bne @next
        lda BOARD,x
        cmp #NONE
        beq @next
        sta piece
        and #1
        cmp mcolour
        bne @next
        lda piece
        cmp #2
        bcc @pawn
        cmp #4
        bcc @knight
@next:  inx
        bpl @sq
        clc
        rts
@pawn:  txa
        ldy mcolour
        bne @pb
        clc
        adc #$10
        cmp #$70
        bcs @next               ; would promote
        bra @pt
@pb:    sec
        sbc #$10
        cmp #$10
        bcc @next
@pt:    tay
        lda BOARD,y
        cmp #NONE
        bne @next
        sty target
        bra @do
@knight:
        stz kn
@ko:    ldy kn
        txa
        clc
        adc knight,y
        tay
        and #$88
        bne @kn
        lda BOARD,y
        cmp #NONE
        bne @kn
        sty target
        bra @do
@kn:    inc kn
        lda kn
        cmp #8
        bne @ko
        bra @next
@do:    stx sq
        ldy target
        lda piece
        sta BOARD,y
        lda #NONE
        sta BOARD,x
        sta held
        sta promo
        inc MOVES
        jsr show_move
        lda #ST_SHOWN
        sta state
        sec
        rts

; LEDs: column 1 + (file xor 7) lights the rank bits of the from and to squares.
show_move:
        ldx #9
@clr:   stz ledbuf,x
        dex
        bpl @clr
        lda sq
        jsr light
        lda target
        jsr light
        lda #$01
        sta ledbuf
        rts
light:  pha
        and #7
        eor #7
        tax
        pla
        lsr a
        lsr a
        lsr a
        lsr a
        tay
        lda bits,y
        ora ledbuf+1,x
        sta ledbuf+1,x
        rts

.segment "NODE"
; One node of the search: the hook address is this first instruction.
node:   inc nodes
        bne @n
        inc nodes+1
@n:     inc think_n
        bne @d
        inc think_n+1
@d:     ldy #150
@w:     dey
        bne @w
        rts

.segment "RESET"
        jmp boot

.segment "IRQ"
; One column per tick: its LED byte out, its input in. Both accesses acknowledge the tick.
irq:    pha
        phx
        ldx column
        lda ledbuf,x
        sta PORT,x              ; $1000-$1009 select columns 0-9
        lda PORT
        sta inbuf,x
        inx
        cpx #10
        bne @same
        ldx #0
        inc scans
@same:  stx column
        inc ticks
        bne @out
        inc ticks+1
@out:   plx
        pla
        rti

.segment "VECTORS"
        .word $FFFF             ; NMI (never raised)
        .word $FF00             ; reset
        .word $FF10             ; IRQ
