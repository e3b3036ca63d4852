; Stand-in firmware for testing the Corona unit without the real image: two banks of 32 KB
; that share the ROM window 0x8000-0xFFFF, bank 0 first.
;
; It behaves at the bus and RAM level as the front end expects of the machine:
; - bank 0 holds the reset routine at $F3E1 and the IRQ routine at $FBF3 (PHA, JSR $1F8D,
;   PLA, RTI); the RAM vector at $1F8D holds an RTS until the main loop, after a while,
;   patches it with a JMP to the IRQ body, which counts the tick and clocks both LCD rows
;   into the controller nibble by nibble (command 1 for row 1, command 2 for row 2);
; - bank 1 has its own IRQ entry at $802C (PHA, JSR $1F90, PLA, RTI) and an RTI at $802B;
;   each node the search calls a trampoline in RAM that selects bank 1, calls a routine
;   there (which dispatches with JMP (abs,X)), and selects bank 0 again;
; - the keys are scanned row by row through the select latch ($6000, read at $6600), the
;   sensors file by file (read at $2400), both with the I flag set;
; - its board lies at $0208 + 16 x file + rank (1 bishop, 2 rook, 3 queen, 4 knight,
;   5 king, 6 pawn, bit 7 Black), its state byte at $09CB ($80 searching, $C0 showing its
;   move), score at $09CC (high byte first), depth - 1 at $09CE, PV at $09D0;
; - it follows lifts and puts on the sensors (captures, castling, en passant, promotion to
;   the piece of the last piece key, queen by default) in play and in ANALYSIS mode; a move
;   of the side to move is over once the next side lifts a piece or after 80 quiet ticks;
; - the level key shows "LE 1" with the step in row 2, "9999" after exactly 12 level-step
;   presses; SETUP shows "5Et ", takes piece keys, the colour key and puts, and its mode-exit
;   key sets the side to move to the colour chosen last; ANALYSIS shows "An  ";
; - in play mode, a move of its opponent or PLAY starts its search: one pass of the
;   instruction at $8A45 per node (reached through the BRA at $8A32), the depth growing every
;   1,024 nodes; PLAY makes it move: its board holds the move at once (a pawn reaching the
;   last rank becomes a knight), row 2 shows it ("E2E4"), and it waits, state $C0, until the
;   sensors show its board;
; - its move is the first pawn step or knight jump to an empty square, in square order;
; - what is reached only through RAM or a computed jump lies at fixed addresses, which the
;   translation of the stand-in names as entries: the IRQ body at $8A60 in bank 0, the
;   routine at $8100 in bank 1 and its steps at $8110, $8120 and $8130.
;
; Variants (ca65 -D STANDIN_MODE=n): 0 moves on PLAY; 1 never searches; 2 moves at once
; without a search (a book move); 3 refuses the SETUP mode; 4 searches but ignores PLAY;
; 5 ends its search after 2,048 nodes without a move; 6 loses the rook of a1 whenever the
; ANALYSIS mode is left.

.setcpu "65C02"

.ifndef STANDIN_MODE
STANDIN_MODE = 0
.endif
MODE_PLAY = 0
MODE_IDLE = 1
MODE_BOOK = 2
MODE_NOSETUP = 3
MODE_DEAF = 4
MODE_QUITS = 5
MODE_EXITLOSS = 6

BOARD   = $0208
STATE   = $09CB
SCORE   = $09CC
DEPTH   = $09CE
PV      = $09D0
HIST    = $0288           ; 16 bytes scanned by the loop at $83C9

L2000   = $2000
SENSORS = $2400
FLAG    = $2600
SELECT  = $6000
LCDRES  = $6200
L6400   = $6400
CONTROL = $6600

RAMVEC  = $1F8D           ; bank 0's IRQ routine calls here
RAMVEC1 = $1F90           ; bank 1's IRQ routine calls here
RAMCODE = $1F00

; modes
M_PLAY  = 0
M_LEVEL = 1
M_SETUP = 2
M_ANAL  = 3

ticks    = $10
mode     = $11
side     = $12            ; 0 White to move, 1 Black
held     = $13            ; piece lifted and not yet put, or 0
from     = $14
pending  = $15            ; a move of the side to move was put, the side not yet changed
mover    = $16            ; its colour mask ($00 / $80)
ep_pend  = $17
ep_sq    = $18
captured = $19
last_chg = $1A            ; tick of the last sensor change
promo    = $1B            ; piece of the last piece key (SETUP type, promotion piece)
scolour  = $1C            ; SETUP colour: 0 White, 1 Black
lstep    = $1D
mv_from  = $1E
mv_to    = $1F
nodes_lo = $20
nodes_hi = $21
sq       = $22
chg      = $23
t0       = $24
t1       = $25
t2       = $26
t3       = $27
passes   = $28
patched  = $29
chk      = $2A            ; bank 1's checksum
ticks1   = $2B            ; ticks seen while bank 1 was selected
b1_every = $2C            ; bank 1 is called at the nodes whose count ANDed with this is 0
                          ; (0 from the power-on: every node; the bench sets a sparser mask)
prevk    = $30            ; $30-$37 keys held per row at the last scan
newk     = $38            ; $38-$3F keys pressed since the last scan
sens     = $40            ; $40-$47 sensor bits per file at the last scan
cur      = $48            ; $48-$4F sensor bits per file now
disp     = $50            ; $50-$53 row 1 patterns, $54-$57 row 2 patterns
hook     = $8F            ; read by the instruction at $8A45

P_BLANK = $00
P_MINUS = $40

.macro at addr
        .res addr - *, $EA
.endmacro

; ---------------------------------------------------------------------------------------
; Bank 0
; ---------------------------------------------------------------------------------------
.segment "BANK0"
.org $8000
        .byte $FF, $FF, $FF, $FF

; Start-up: RAM vectors full of RTS, the RAM code copied, the LCD reset, the start position.
init:
        LDX #$7F
        LDA #$60
@vec:   STA $1F80,X
        DEX
        BPL @vec
        LDX #ramcode_end - ramcode - 1
@copy:  LDA ramcode,X
        STA RAMCODE,X
        DEX
        BPL @copy
        LDA #$4C                  ; bank 1's IRQ helper: JMP irq1
        STA RAMVEC1
        LDA #<irq1
        STA RAMVEC1 + 1
        LDA #>irq1
        STA RAMVEC1 + 2
        STA LCDRES
@flag:  LDA FLAG
        AND #$20
        BEQ @flag
        LDA #$00
        STA L2000
        STA SENSORS
        STA FLAG
        STA L6400
        LDA #$08 | $30            ; command 3 and one nibble, then command 9
        JSR nibble_raw
        LDA #$08 | $50
        JSR nibble_raw
        LDA #$08 | $90
        JSR nibble_raw
        JSR set_start
        LDA #3
        STA promo
        JSR clear_display
        CLI
        JMP main_loop

; One nibble already in the high half with bit 3 set: select, then a rising clock.
nibble_raw:
        STA SELECT
        LDA #$04
        STA CONTROL
        LDA #$00
        STA CONTROL
        RTS

set_start:
        LDX #$7F
        LDA #0
@clr:   STA BOARD,X
        DEX
        BPL @clr
        LDY #0
@file:  TYA
        ASL
        ASL
        ASL
        ASL
        TAX
        LDA back_rank,Y
        STA BOARD,X
        ORA #$80
        STA BOARD + 7,X
        LDA #6
        STA BOARD + 1,X
        LDA #$86
        STA BOARD + 6,X
        INY
        CPY #8
        BNE @file
        LDA #0
        STA side
        RTS

clear_display:
        LDX #7
        LDA #P_BLANK
@c:     STA disp,X
        DEX
        BPL @c
        RTS

main_loop:
        JSR scan_keys
        JSR scan_sensors
        JSR check_pending
        JSR check_shown
        LDA STATE
        CMP #$80
        BNE @idle
        JSR search_step
@idle:  JSR patch_vector
        JSR touch_latches
        JMP main_loop

; After 200 passes the RAM vector of the IRQ routine becomes a JMP to the IRQ body.
patch_vector:
        LDA patched
        BNE @r
        INC passes
        LDA passes
        CMP #200
        BNE @r
        SEI
        LDA #$4C
        STA RAMVEC
        LDA #<irq_body
        STA RAMVEC + 1
        LDA #>irq_body
        STA RAMVEC + 2
        CLI
        LDA #1
        STA patched
@r:     RTS

; The latches that nothing reads, written under a saved P (restored by the PLP at $ED1D).
touch_latches:
        PHP
        SEI
        LDA ticks
        STA L6400
        STA L2000
        JMP $ED1A

scan_keys:
        SEI
        LDX #0
@row:   STX SELECT
        LDA CONTROL
        LSR
        LSR
        LSR
        LSR
        LSR
        STA t0
        EOR prevk,X
        AND t0
        STA newk,X
        LDA t0
        STA prevk,X
        INX
        CPX #8
        BNE @row
        CLI
        LDA newk + 0
        AND #1
        BEQ :+
        JSR k_setup
:       LDA newk + 0
        AND #2
        BEQ :+
        JSR k_level
:       LDA newk + 2
        AND #2
        BEQ :+
        LDA #6
        STA promo
:       LDA newk + 2
        AND #4
        BEQ :+
        LDA #1
        STA promo
:       LDA newk + 2
        AND #1
        BEQ :+
        LDA #2
        STA promo
:       LDA newk + 3
        AND #1
        BEQ :+
        LDA #3
        STA promo
:       LDA newk + 3
        AND #2
        BEQ :+
        LDA #4
        STA promo
:       LDA newk + 3
        AND #4
        BEQ :+
        LDA #5
        STA promo
:       LDA newk + 4
        AND #1
        BEQ :+
        JSR k_play
:       LDA newk + 4
        AND #2
        BEQ :+
        LDA mode
        CMP #M_SETUP
        BNE :+
        LDA scolour
        EOR #1
        STA scolour
:       LDA newk + 5
        AND #1
        BEQ :+
        JSR k_step
:       LDA newk + 7
        AND #2
        BEQ :+
        JSR k_analysis
:       LDA newk + 7
        AND #4
        BEQ :+
        JSR k_exit
:       RTS

scan_sensors:
        SEI
        LDX #0
@file:  STX SELECT
        LDA SENSORS
        EOR #$FF
        STA cur,X
        INX
        CPX #8
        BNE @file
        CLI
        LDX #0
@cmp:   LDA cur,X
        EOR sens,X
        BEQ @next
        STA chg
        LDY #0
@bit:   LSR chg
        BCC @nb
        JSR sensor_event
@nb:    INY
        CPY #8
        BNE @bit
        LDA cur,X
        STA sens,X
@next:  INX
        CPX #8
        BNE @cmp
        RTS

; The change of the square of file X, rank Y; X and Y are kept.
sensor_event:
        STX t2
        STY t3
        TXA
        ASL
        ASL
        ASL
        ASL
        ORA t3
        STA sq
        LDA ticks
        STA last_chg
        LDA cur,X
        AND bit_of_rank,Y
        BEQ @lift
        JSR ev_put
        JMP @done
@lift:  JSR ev_lift
@done:  LDX t2
        LDY t3
        RTS

at $83C9
; The history scan: from X down, the first non-zero byte of $0280,X is kept at $0299.
hist_loop:
        LDA $0280,X
        BEQ @next
        STA $0299
        RTS
at $83ED
@next:  DEX
        TXA
        AND #$F7
        TAX
        BPL hist_loop
        RTS

ev_lift:
        LDA mode
        CMP #M_LEVEL
        BEQ @r
        CMP #M_SETUP
        BNE @play
        LDX sq
        LDA #0
        STA BOARD,X
        RTS
@play:  LDA STATE
        BNE @r
        LDA held
        BEQ @free
        LDX sq                    ; a capture
        LDA BOARD,X
        BEQ @r
        LDA #0
        STA BOARD,X
        LDA #1
        STA captured
        RTS
@free:  LDA pending
        BEQ @take
        LDA ep_pend
        BEQ @other
        LDA sq
        CMP ep_sq
        BNE @other
        LDX sq                    ; the pawn taken en passant
        LDA #0
        STA BOARD,X
        STA ep_pend
        RTS
@other: LDX sq
        LDA BOARD,X
        BEQ @r
        AND #$80
        CMP mover
        BEQ @take                 ; the rook of a castling
        JSR flip                  ; the next side begins its move
@take:  LDX sq
        LDA BOARD,X
        BEQ @r
        STA held
        STX from
        LDA #0
        STA BOARD,X
        STA captured
@r:     RTS

ev_put:
        LDA mode
        CMP #M_LEVEL
        BNE :+
        RTS
:
        CMP #M_SETUP
        BNE @play
        LDA scolour
        BEQ @w
        LDA #$80
@w:     ORA promo
        LDX sq
        STA BOARD,X
        RTS
@play:  LDA STATE
        BNE @r
        LDA held
        BEQ @r
        STA t0
        AND #7
        CMP #6
        BNE @place
        LDA sq
        AND #7
        CMP #7
        BEQ @promo
        CMP #0
        BNE @place
@promo: LDA t0
        AND #$80
        ORA promo
        STA t0
        LDA #3
        STA promo
@place: LDX sq
        LDA t0
        STA BOARD,X
        LDA #0
        STA held
        LDA sq
        CMP from
        BEQ @r
        LDA pending
        BNE @r
        JSR side_mask
        STA t1
        LDA t0
        AND #$80
        CMP t1
        BNE @r
        LDA #1
        STA pending
        LDA t1
        STA mover
        LDA #0
        STA ep_pend
        LDA t0
        AND #7
        CMP #6
        BNE @r
        LDA captured
        BNE @r
        LDA sq
        EOR from
        AND #$F0
        BEQ @r
        LDA #1
        STA ep_pend
        LDA sq
        AND #$F0
        STA ep_sq
        LDA from
        AND #$0F
        ORA ep_sq
        STA ep_sq
@r:     RTS

side_mask:
        LDA side
        BEQ @r
        LDA #$80
@r:     RTS

flip:
        LDA side
        EOR #1
        STA side
        LDA #0
        STA pending
        STA ep_pend
        RTS

; A move put and 80 quiet ticks: the side changes; in play mode the machine answers.
check_pending:
        LDA pending
        BEQ @r
        LDA held
        BNE @r
        LDA ticks
        SEC
        SBC last_chg
        CMP #80
        BCC @r
        JSR flip
        LDA mode
        BNE @r
        LDA STATE
        BNE @r
        JSR start_think
@r:     RTS

; While its move is shown: back to idle once the sensors show its board.
check_shown:
        LDA STATE
        CMP #$C0
        BNE @r
        LDX #0
@file:  TXA
        ASL
        ASL
        ASL
        ASL
        TAY
        LDA #0
        STA t0
        LDA #1
        STA t1
@rank:  LDA BOARD,Y
        BEQ @empty
        LDA t0
        ORA t1
        STA t0
@empty: INY
        ASL t1
        BCC @rank
        LDA t0
        CMP sens,X
        BNE @r
        INX
        CPX #8
        BNE @file
        LDA #0
        STA STATE
@r:     RTS

k_setup:
.if STANDIN_MODE = MODE_NOSETUP
        RTS
.else
        LDA mode
        BNE @r
        LDA STATE
        BNE @r
        LDA #M_SETUP
        STA mode
        LDA #0
        STA scolour
        STA held
        STA pending
        LDX #3
@t:     LDA text_setup,X
        STA disp,X
        DEX
        BPL @t
@r:     RTS
.endif

k_level:
        LDA mode
        BNE @r
        LDA #M_LEVEL
        STA mode
        LDA #0
        STA lstep
        LDX #3
@t:     LDA text_level,X
        STA disp,X
        DEX
        BPL @t
        JMP show_step
@r:     RTS

k_step:
        LDA mode
        CMP #M_LEVEL
        BNE @r
        INC lstep
        LDA lstep
        CMP #13
        BNE show_step
        LDA #0
        STA lstep
        JMP show_step
@r:     RTS

show_step:
        LDA lstep
        CMP #12
        BNE @digit
        LDA #$6F                  ; "9999"
        STA disp + 4
        STA disp + 5
        STA disp + 6
        STA disp + 7
        RTS
@digit: LDA #P_BLANK
        STA disp + 4
        STA disp + 5
        STA disp + 6
        LDX lstep
        LDA digit_patterns,X
        STA disp + 7
        RTS

k_analysis:
        LDA mode
        BNE @r
        LDA STATE
        BNE @r
        LDA #M_ANAL
        STA mode
        LDA #$77                  ; "An  "
        STA disp
        LDA #$54
        STA disp + 1
        LDA #P_BLANK
        STA disp + 2
        STA disp + 3
@r:     RTS

k_exit:
        LDA mode
        BEQ @r
.if STANDIN_MODE = MODE_EXITLOSS
        CMP #M_ANAL
        BNE @keep
        LDA #0
        STA BOARD                 ; a1
        LDA mode
@keep:
.endif
        CMP #M_SETUP
        BNE @plain
        LDA scolour
        STA side
        LDA #0
        STA pending
        STA held
@plain: LDA #M_PLAY
        STA mode
        LDA #3
        STA promo
        JSR clear_display
@r:     RTS

k_play:
        LDA mode
        BNE @r
        LDA STATE
        CMP #$80
        BNE @idle
.if STANDIN_MODE = MODE_DEAF
        RTS
.else
        JMP show_move
.endif
@idle:  CMP #0
        BNE @r
        LDA pending
        BEQ @go
        JSR flip
@go:    JMP start_think
@r:     RTS

start_think:
.if STANDIN_MODE = MODE_IDLE
        RTS
.else
        JSR choose
        BCC @none
.if STANDIN_MODE = MODE_BOOK
        JMP show_move
.else
        LDA mv_from
        STA PV
        LDA mv_to
        STA PV + 1
        LDA #0
        STA PV + 2
        STA DEPTH
        STA nodes_lo
        STA nodes_hi
        LDA #$88                  ; the second entry is no square: a PV of one move
        STA PV + 3
        LDA #$80
        STA SCORE
        STA SCORE + 1
        STA STATE
        LDX #3
@t:     LDA text_think,X
        STA disp,X
        DEX
        BPL @t
.endif
@none:  RTS
.endif

; One node: the instruction at $8A45 (through the BRA at $8A32), bank 1's routine through
; the RAM trampoline (at every node unless b1_every says otherwise), the history scan; the
; depth grows every 1,024 nodes.
search_step:
        JSR $8A32
        LDA nodes_lo
        AND b1_every
        BNE @bank0
        JSR RAMCODE
@bank0:
        LDA nodes_lo
        AND #$0F
        TAX
        LDA nodes_hi
        STA HIST,X
        LDX #$17
        JSR hist_loop
        INC nodes_lo
        BNE @r
        INC nodes_hi
.if STANDIN_MODE = MODE_QUITS
        LDA nodes_hi
        CMP #8
        BNE :+
        LDA #0
        STA STATE
        RTS
:
.endif
        LDA nodes_hi
        AND #$03
        BNE @r
        LDA DEPTH
        CMP #40
        BCS @r
        INC DEPTH
        LDA DEPTH
        ASL
        ASL
        ASL
        ASL
        STA SCORE + 1
@r:     RTS

; Its move: the board holds it at once, row 2 shows it, the side changes, state $C0.
show_move:
        LDX mv_from
        LDY mv_to
        LDA BOARD,X
        STA t0
        LDA #0
        STA BOARD,X
        LDA t0
        AND #7
        CMP #6
        BNE @place
        TYA
        AND #7
        CMP #7
        BEQ @promo
        CMP #0
        BNE @place
@promo: LDA t0
        AND #$80
        ORA #4
        STA t0
@place: LDA t0
        STA BOARD,Y
        LDA mv_from
        JSR square_text
        STA disp + 5
        STX disp + 4
        LDA mv_to
        JSR square_text
        STA disp + 7
        STX disp + 6
        LDA #P_BLANK
        STA disp
        STA disp + 1
        STA disp + 2
        STA disp + 3
        JSR flip
        LDA #$C0
        STA STATE
        RTS

; Square A as the patterns of its file letter (X) and rank digit (A).
square_text:
        PHA
        LSR
        LSR
        LSR
        LSR
        TAY
        LDX letter_patterns,Y
        PLA
        AND #7
        TAY
        LDA digit_patterns + 1,Y
        RTS

; The first pawn step or knight jump to an empty square of the side to move, in square
; order: carry set with mv_from and mv_to.
choose:
        JSR side_mask
        STA t0
        LDX #0
@sq:    TXA
        AND #$88
        BNE @next
        LDA BOARD,X
        BEQ @next
        AND #$80
        CMP t0
        BNE @next
        LDA BOARD,X
        AND #7
        CMP #6
        BEQ @pawn
        CMP #4
        BEQ @knight
@next:  INX
        BPL @sq
        CLC
        RTS
@pawn:  TXA
        LDY t0
        BNE @black
        CLC
        ADC #1
        JMP @step
@black: SEC
        SBC #1
@step:  STA t1
        AND #$88
        BNE @next
        LDY t1
        LDA BOARD,Y
        BNE @next
        STX mv_from
        STY mv_to
        SEC
        RTS
@knight:
        LDY #0
@jump:  TXA
        CLC
        ADC knight_offsets,Y
        STA t1
        AND #$88
        BNE @nj
        STY t2
        LDY t1
        LDA BOARD,Y
        BNE @busy
        STX mv_from
        STY mv_to
        SEC
        RTS
@busy:  LDY t2
@nj:    INY
        CPY #8
        BNE @jump
        JMP @next

; The RAM code, copied to $1F00 at start-up.
ramcode:
.org RAMCODE
trampoline:
        LDA #$01                  ; bank 1, the LCD clock low
        STA CONTROL
        JSR bank1_entry
        LDA #$00
        STA CONTROL
        RTS
irq1:   INC ticks1
        RTS
ramcode_ram_end:
.org ramcode + (ramcode_ram_end - RAMCODE)
ramcode_end:

back_rank:      .byte 2, 4, 1, 3, 5, 1, 4, 2
bit_of_rank:    .byte $01, $02, $04, $08, $10, $20, $40, $80
knight_offsets: .byte $21, $1F, $12, $0E, $DF, $E1, $EE, $F2
digit_patterns: .byte $3F, $06, $5B, $4F, $66, $6D, $7D, $07, $7F, $6F, $77, $7C
letter_patterns: .byte $77, $7C, $39, $5E, $79, $71, $3D, $76
text_level:     .byte $38, $79, $00, $06   ; "LE 1"
text_setup:     .byte $6D, $79, $78, $00   ; "5Et "
text_think:     .byte $40, $40, $40, $40   ; "----"

at $8A32
        BRA $8A45
at $8A45
node:   LDX hook                  ; the node hook
        INX
        STX hook
        TXA
        AND #$0F
        TAY
        LDA HIST,Y
        EOR hook
        STA HIST,Y
        RTS

at $8A60
; The IRQ body, reached from the RAM vector: the tick, then both LCD rows.
irq_body:
        INC ticks
        PHX
        PHY
        JSR lcd_refresh
        PLY
        PLX
        RTS

lcd_refresh:
        PHP
        SEI
        LDA #1
        JSR nibble
        LDA #0
        JSR nibble
        LDX #0
@row1:  JSR char_nibbles
        INX
        CPX #4
        BNE @row1
        LDA #2
        JSR nibble
        LDA #0
        JSR nibble
@row2:  JSR char_nibbles
        INX
        CPX #8
        BNE @row2
        JMP $ED1A

char_nibbles:
        LDA disp,X
        LSR
        LSR
        LSR
        LSR
        JSR nibble
        LDA disp,X
        AND #$0F
        JMP nibble

; Nibble A (0-15) clocked into the LCD controller.
nibble:
        ASL
        ASL
        ASL
        ASL
        ORA #$08
        STA SELECT
        LDA #$04
        STA CONTROL
        LDA #$00
        STA CONTROL
        RTS

at $ED1A
        JSR $FC57
        PLP
        RTS

at $F3E1
reset:  SEI
        LDX #$FF
        TXS
        CLD
        JMP init

at $FBF3
irq:    PHA
        JSR RAMVEC
        PLA
        RTI

at $FC57
        RTS

at $FFFA
        .word irq, reset, irq

; ---------------------------------------------------------------------------------------
; Bank 1
; ---------------------------------------------------------------------------------------
.segment "BANK1"
.org $8000
at $802B
        RTI
irq_b1: PHA
        JSR RAMVEC1
        PLA
        RTI

at $8100
; Called from the RAM trampoline once per node: one of four small steps, by JMP (abs,X).
bank1_entry:
        LDA chk
        AND #$03
        ASL
        TAX
        JMP (bank1_steps,X)
at $8110
b1_inc: INC chk
        RTS
at $8120
b1_add: LDA chk
        CLC
        ADC #3
        STA chk
        RTS
at $8130
b1_flags:
        PHP
        INC chk
        PLP
        RTS
bank1_steps: .word b1_inc, b1_add, b1_flags, b1_add

at $FFFA
        .word $802B, $802B, irq_b1
