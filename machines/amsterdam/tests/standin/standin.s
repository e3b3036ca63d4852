| Stand-in firmware for testing the Amsterdam unit without the real image.
|
| At the bus and RAM level it behaves as the front end expects of the machine:
| - the reset stack pointer and PC, the autovectors and the instructions at 0x07BA, 0x297E,
|   0x4738 and 0x6CB8 are those the unit's identity facts and timing examples name;
| - the IRQ 5 handler at 0x03B8 (50 times a machine second) reads the keys and the eight
|   sensor lines, runs the machine's state, writes the four LCD bytes and drives the LEDs;
| - boot: after the keys 2, 14 and 5 the LCD shows "PLAY"; the level byte is at 0xFFDE14;
| - its board lies at 0xFFC000 (rank 8 first), one byte per square in the firmware's codes;
|   it follows lifts and puts on the sensors (captures, castling, en passant, promotion
|   asked with "Pr" and answered by a piece key and ENT);
| - key 1 enters the set-up mode ("P0"; colour, piece, file, rank, ENT per piece; colour and
|   ENT for the side to move; key 4 leaves); key 3 the replay mode ("MEM" after each move);
| - ENT starts its search for the side to move; an opponent move starts it again; while it
|   thinks, every node passes 0x3F02, the LCD alternates its move and a pointed score, and
|   the depth byte at 0xFFC070 grows; ENT makes it move: its move is the first pawn step
|   (not onto the last rank) or knight jump to an empty square, in square order; it shows
|   the move, keeps the LEDs lit until the sensors show it, and plays it on its board.
|
| Variants (--defsym MODE=n): 0 as above; 1 never moves; 2 refuses every queen in set-up
| ("E"); 3 ignores the first opponent move once, and the first move entered in the replay
| mode after each power-on; 4 plays its move on its board but shows "----" instead of the
| move; 5 also moves by itself once it has thought as many ticks as the byte at 0xFFC119
| says (0: never), and counts at 0xFFC11A every ENT pressed while its move is shown;
| 6 never leaves the start-up sequence (the LCD stays "----").

        .ifndef MODE
        .set MODE, 0
        .endif

        .set RAM, 0xFFC000
        .set LCDPORT, 0x800002
        .set LEDPORT, 0x800008
        .set LEDPORT1, 0x800088
        .set LINEPORT, 0x800010
        .set SENSPORT, 0x800020
        .set KEYPORT, 0x800040

| RAM offsets from a5 = RAM
        .set BOARD, 0x000
        .set DEPTH, 0x070
        .set STATE, 0x100
        .set SIDE, 0x101
        .set MCOLOUR, 0x102
        .set HELD, 0x103
        .set PENDING, 0x104
        .set CAPTURE, 0x105
        .set PROMOSQ, 0x106
        .set PROMOPC, 0x107
        .set POSSTEP, 0x108
        .set POSCOL, 0x109
        .set POSPIECE, 0x10A
        .set POSFILE, 0x10B
        .set RETSTATE, 0x10C
        .set IGNORED, 0x10D
        .set LEDON, 0x10E
        .set KEYPREV, 0x110
        .set TICK, 0x112
        .set THINKBASE, 0x114
        .set CANDFROM, 0x116
        .set CANDTO, 0x117
        .set THINKING, 0x118
        .set SELFMOVE, 0x119
        .set LATEENT, 0x11A
        .set NODES, 0x11C
        .set SCRATCH, 0x120
        .set OCCPREV, 0x128
        .set OCCNOW, 0x130
        .set LCDBUF, 0x138
        .set BEFORE, 0x140
        .set LEVEL, 0x1E14

| states
        .set ST_BOOT0, 0
        .set ST_BOOT1, 1
        .set ST_BOOT2, 2
        .set ST_READY, 3
        .set ST_POS, 4
        .set ST_MEM, 5
        .set ST_THINK, 6
        .set ST_SHOWN, 7
        .set ST_PROMO, 8

        .set NONE, 0xFF
        .set PAWN, 0x28
        .set KNIGHT, 0x20
        .set KING, 0x01
        .set BLACKBIT, 0x40

        .text
| ---- vectors ----
        .org 0
        .long 0x00FFFFFE
        .long 0x0000077A
        .rept 3
        .long default_exc
        .endr
        .long zero_divide               | vector 5
        .rept 18
        .long default_exc
        .endr
        .rept 8
        .long 0x000003B8                | autovectors 24-31
        .endr
        .rept 15
        .long default_exc               | TRAP #0-#14
        .endr
        .long examples                  | TRAP #15, never raised

| ---- the interrupt handler ----
        .org 0x3B8
irq5:
        movem.l d0-d7/a0-a5,-(sp)
        lea     RAM,a5
        bsr.w   irq_body
        movem.l (sp)+,d0-d7/a0-a5
        lea     main_wake,a6            | ends the idle loop at 0x2980
        rte

default_exc:
zero_divide:
        rte

| ---- reset ----
        .org 0x77A
reset:
        lea     RAM,a5
        bsr.w   init
        bra.w   enable
        .org 0x7BA
enable:
        andi.w  #0x2000,sr              | interrupts on
        bra.w   main

| ---- main loop ----
        .org 0x800
main:
main_wake:
        lea     RAM,a5
        tst.b   THINKING(a5)
        beq.s   idle
        jsr     think_step
        bra.s   main
idle:
        lea     0x2980,a6
        bra.w   idle_loop

init:
        lea     BOARD(a5),a0
        lea     start_board,a1
        moveq   #63,d0
1:      move.b  (a1)+,(a0)+
        dbra    d0,1b
        clr.b   STATE(a5)
        clr.b   SIDE(a5)
        move.b  #NONE,MCOLOUR(a5)
        move.b  #NONE,HELD(a5)
        clr.b   PENDING(a5)
        clr.b   THINKING(a5)
        clr.b   LEDON(a5)
        clr.b   IGNORED(a5)
        clr.w   KEYPREV(a5)
        move.b  #3,LEVEL(a5)
        lea     OCCPREV(a5),a0
        move.l  #0xFFFF0000,(a0)+       | start position on the sensors
        move.l  #0x0000FFFF,(a0)
        lea     txt_dash,a0
        bsr.w   show
        rts

start_board:
        .byte 0x4A,0x60,0x58,0x53,0x41,0x58,0x60,0x4A
        .byte 0x68,0x68,0x68,0x68,0x68,0x68,0x68,0x68
        .byte 0,0,0,0,0,0,0,0
        .byte 0,0,0,0,0,0,0,0
        .byte 0,0,0,0,0,0,0,0
        .byte 0,0,0,0,0,0,0,0
        .byte 0x28,0x28,0x28,0x28,0x28,0x28,0x28,0x28
        .byte 0x0A,0x20,0x18,0x13,0x01,0x18,0x20,0x0A
piece_byte:                             | RulesBoard piece code 1-6 to the firmware's byte
        .byte 0,0x28,0x20,0x18,0x0A,0x13,0x01,0
key_piece:                              | key 0-15 to a piece code (set-up)
        .byte 0,0,0,0,0,0,6,0,0,1,2,3,4,5,0,0
key_index:                              | key 0-15 to a file or rank index
        .byte 0,0,0,0,0,0,6,7,0,1,2,3,4,5,0,0
file_seg:                               | A-H
        .byte 0x77,0x7C,0x39,0x5E,0x79,0x71,0x3D,0x76
rank_seg:                               | 1-8
        .byte 0x06,0x5B,0x4F,0x66,0x6D,0x7D,0x07,0x7F
knight_steps:                           | (file, rank) steps
        .byte 1,2, 2,1, 2,-1, 1,-2, -1,-2, -2,-1, -2,1, -1,2
txt_play:
        .byte 0x73,0x38,0x77,0x6E       | PLAY
txt_dash:
        .byte 0x40,0x40,0x40,0x40       | ----
txt_pos:
        .byte 0x73,0x3F,0x00,0x00       | P0
txt_mem:
        .byte 0x37,0x79,0x37,0x00       | MEM
txt_err:
        .byte 0x79,0x00,0x00,0x00       | E
txt_promo:
        .byte 0x73,0x50,0x00,0x00       | Pr
txt_score:
        .byte 0x00,0xBF,0x06,0x5B       | " 0.12", the point on the second character
        .even

| show: the four segment bytes at a0 into the LCD buffer
show:
        lea     LCDBUF(a5),a1
        move.b  (a0)+,(a1)+
        move.b  (a0)+,(a1)+
        move.b  (a0)+,(a1)+
        move.b  (a0)+,(a1)+
        rts

| show_move: the move d1 (from) d2 (to), RulesBoard squares, as E2E4
show_move:
        lea     LCDBUF(a5),a1
        move.w  d1,d0
        bsr.s   square_text
        move.w  d2,d0
        bsr.s   square_text
        rts
square_text:                            | d0 square -> two bytes at (a1)+
        move.w  d0,d3
        andi.w  #7,d3
        lea     file_seg,a0
        move.b  0(a0,d3.w),(a1)+
        move.w  d0,d3
        lsr.w   #3,d3
        lea     rank_seg,a0
        move.b  0(a0,d3.w),(a1)+
        rts

| ---- the idle loop: waits for an interrupt, which sets a6 to main_wake ----
        .org 0x297E
idle_loop:
        swap    d0
        jmp     (a6)

| ---- the interrupt's work ----
irq_body:
        addq.w  #1,TICK(a5)
        | keys: both bytes, read with no line selected
        move.b  #0xFF,LINEPORT
        move.b  #0,LEDPORT
        moveq   #0,d1
        move.b  KEYPORT,d1
        move.b  #0,LEDPORT1
        moveq   #0,d0
        move.b  KEYPORT,d0
        move.b  #0,LEDPORT
        lsl.w   #8,d0
        or.w    d0,d1                   | d1 = keys held, key k = bit k
        move.w  KEYPREV(a5),d2
        move.w  d1,KEYPREV(a5)
        not.w   d2
        and.w   d1,d2                   | d2 = keys just pressed
        | sensors: one line at a time
        lea     OCCNOW(a5),a0
        moveq   #0,d3
1:      moveq   #1,d4
        lsl.b   d3,d4
        not.b   d4
        move.b  d4,LINEPORT
        move.b  SENSPORT,d4
        not.b   d4
        move.b  d4,(a0)+
        addq.w  #1,d3
        cmpi.w  #8,d3
        blt.s   1b
        move.b  #0xFF,LINEPORT
        | the lowest key just pressed
        tst.w   d2
        beq.s   2f
        moveq   #0,d0
3:      btst    d0,d2
        bne.s   4f
        addq.w  #1,d0
        bra.s   3b
4:      bsr.w   on_key
2:      bsr.w   on_sensors
        bsr.w   think_display
        | LCD: rightmost byte first, so the leftmost ends on top
        lea     LCDBUF+4(a5),a0
        moveq   #3,d0
5:      move.b  -(a0),LCDPORT
        dbra    d0,5b
        | LEDs: line 0 lit while the machine's move waits to be played
        tst.b   LEDON(a5)
        beq.s   6f
        move.b  #0xFE,LINEPORT
        move.b  #0xFF,LEDPORT
        move.b  #0xFF,LINEPORT
        rts
6:      move.b  #0,LEDPORT
        rts

| ---- keys: d0 = key number ----
on_key:
        moveq   #0,d1
        move.b  STATE(a5),d1
        add.w   d1,d1
        move.w  key_states(pc,d1.w),d1
        jmp     key_states(pc,d1.w)
key_states:
        .word   k_boot0-key_states, k_boot1-key_states, k_boot2-key_states, k_ready-key_states
        .word   k_pos-key_states, k_mem-key_states, k_think-key_states, k_shown-key_states
        .word   k_promo-key_states
k_boot0:
        cmpi.w  #2,d0
        bne.s   k_none
        move.b  #ST_BOOT1,STATE(a5)
k_none:
        rts
k_boot1:
        cmpi.w  #14,d0
        bne.s   k_none
        move.b  #ST_BOOT2,STATE(a5)
        rts
k_boot2:
        cmpi.w  #5,d0
        bne.s   k_none
        .if MODE == 6
        rts
        .endif
to_ready:
        move.b  #ST_READY,STATE(a5)
        lea     txt_play,a0
        bra.w   show
k_ready:
        cmpi.w  #1,d0
        beq.s   enter_pos
        cmpi.w  #3,d0
        beq.s   enter_mem
        cmpi.w  #5,d0
        beq.w   start_think
        rts
enter_pos:
        move.b  #ST_POS,STATE(a5)
        clr.b   POSSTEP(a5)
        lea     BOARD(a5),a0
        moveq   #15,d1
1:      clr.l   (a0)+
        dbra    d1,1b
        lea     txt_pos,a0
        bra.w   show
enter_mem:
        move.b  #ST_MEM,STATE(a5)
        lea     txt_mem,a0
        bra.w   show
k_mem:
        cmpi.w  #4,d0
        beq.s   to_ready
        rts
k_think:
        cmpi.w  #5,d0
        bne.s   k_none
        .if MODE == 1
        rts
        .else
        bra.w   make_move
        .endif
k_shown:
        .if MODE == 5
        cmpi.w  #5,d0
        bne.s   1f
        addq.b  #1,LATEENT(a5)
1:
        .endif
        rts
k_promo:
        cmpi.w  #5,d0
        beq.w   finish_promo
        cmpi.w  #10,d0
        blt.s   1f
        cmpi.w  #13,d0
        bgt.s   1f
        subq.w  #8,d0
        move.b  d0,PROMOPC(a5)
1:      rts
k_pos:
        cmpi.w  #4,d0
        beq.w   to_ready
        cmpi.w  #5,d0
        beq.s   pos_enter
        cmpi.w  #14,d0
        blt.s   1f
        moveq   #0,d1                   | 15 White, 14 Black
        cmpi.w  #15,d0
        beq.s   2f
        moveq   #1,d1
2:      move.b  d1,POSCOL(a5)
        move.b  #1,POSSTEP(a5)
        rts
1:      move.b  POSSTEP(a5),d1
        cmpi.b  #1,d1
        bne.s   3f
        lea     key_piece,a0
        move.b  0(a0,d0.w),POSPIECE(a5)
        move.b  #2,POSSTEP(a5)
        rts
3:      lea     key_index,a0
        cmpi.b  #2,d1
        bne.s   4f
        move.b  0(a0,d0.w),POSFILE(a5)
        move.b  #3,POSSTEP(a5)
        rts
4:      cmpi.b  #3,d1
        bne.s   5f
        move.b  0(a0,d0.w),d2           | rank: the square is rank * 8 + file
        lsl.b   #3,d2
        or.b    POSFILE(a5),d2
        move.b  d2,POSFILE(a5)
        move.b  #4,POSSTEP(a5)
5:      rts
pos_enter:
        move.b  POSSTEP(a5),d1
        clr.b   POSSTEP(a5)
        cmpi.b  #1,d1
        bne.s   1f
        move.b  POSCOL(a5),SIDE(a5)     | colour and ENT: the side to move
        rts
1:      cmpi.b  #4,d1
        bne.s   9f
        moveq   #0,d1
        move.b  POSPIECE(a5),d1
        .if MODE == 2
        cmpi.b  #5,d1
        bne.s   2f
        lea     txt_err,a0
        bra.w   show
2:
        .endif
        lea     piece_byte,a0
        move.b  0(a0,d1.w),d2
        tst.b   POSCOL(a5)
        beq.s   3f
        ori.b   #BLACKBIT,d2
3:      moveq   #0,d1
        move.b  POSFILE(a5),d1
        eori.w  #0x38,d1
        move.b  d2,BOARD(a5,d1.w)
9:      rts

| ---- the search ----
start_think:
        move.b  SIDE(a5),MCOLOUR(a5)
        bsr.w   choose_move
        clr.b   DEPTH(a5)
        move.w  TICK(a5),THINKBASE(a5)
        move.b  #ST_THINK,STATE(a5)
        move.b  #1,THINKING(a5)
        rts

| The machine's move: the candidate played on its board, shown, the LEDs lit.
make_move:
        moveq   #0,d1
        moveq   #0,d2
        move.b  CANDFROM(a5),d1
        cmpi.b  #NONE,d1
        beq.s   9f
        move.b  CANDTO(a5),d2
        move.w  d1,d3
        eori.w  #0x38,d3
        move.w  d2,d4
        eori.w  #0x38,d4
        move.b  BOARD(a5,d3.w),BOARD(a5,d4.w)
        clr.b   BOARD(a5,d3.w)
        eori.b  #1,SIDE(a5)
        clr.b   THINKING(a5)
        move.b  #ST_SHOWN,STATE(a5)
        move.b  #1,LEDON(a5)
        .if MODE == 4
        lea     txt_dash,a0
        bra.w   show
        .else
        bra.w   show_move
        .endif
9:      rts

| choose_move: CANDFROM/CANDTO for the side to move, NONE when there is none
choose_move:
        move.b  #NONE,CANDFROM(a5)
        moveq   #0,d1                   | d1 square (RulesBoard order)
1:      move.w  d1,d3
        eori.w  #0x38,d3
        move.b  BOARD(a5,d3.w),d4
        beq.w   8f
        moveq   #0,d5
        btst    #6,d4
        beq.s   2f
        moveq   #1,d5
2:      cmp.b   SIDE(a5),d5
        bne.w   8f
        andi.b  #0x3B,d4
        cmpi.b  #PAWN,d4
        bne.s   4f
        move.w  d1,d2                   | pawn: one step, not onto the last rank
        addq.w  #8,d2
        tst.b   d5
        beq.s   3f
        subi.w  #16,d2
3:      move.w  d2,d3
        lsr.w   #3,d3
        beq.s   8f
        cmpi.w  #7,d3
        bge.s   8f
        bsr.w   empty_d2
        bne.s   8f
        bra.s   found
4:      cmpi.b  #KNIGHT,d4
        bne.s   8f
        lea     knight_steps,a2
        moveq   #7,d6
5:      move.b  (a2)+,d3                | file step
        ext.w   d3
        move.b  (a2)+,d4                | rank step
        ext.w   d4
        move.w  d1,d5
        andi.w  #7,d5
        add.w   d3,d5
        bmi.s   6f
        cmpi.w  #8,d5
        bge.s   6f
        move.w  d1,d7
        lsr.w   #3,d7
        add.w   d4,d7
        bmi.s   6f
        cmpi.w  #8,d7
        bge.s   6f
        lsl.w   #3,d7
        add.w   d5,d7
        move.w  d7,d2
        bsr.w   empty_d2
        beq.s   found
6:      dbra    d6,5b
8:      addq.w  #1,d1
        cmpi.w  #64,d1
        blt.w   1b
        rts
found:
        move.b  d1,CANDFROM(a5)
        move.b  d2,CANDTO(a5)
        rts
empty_d2:                               | Z set when square d2 is empty
        move.w  d2,d3
        eori.w  #0x38,d3
        tst.b   BOARD(a5,d3.w)
        rts

| think_display: while thinking, the move for 100 ms, then the score for 100 ms
think_display:
        cmpi.b  #ST_THINK,STATE(a5)
        bne.s   9f
        .if MODE == 5
        moveq   #0,d0
        move.b  SELFMOVE(a5),d0
        beq.s   7f
        move.w  TICK(a5),d1
        sub.w   THINKBASE(a5),d1
        cmp.w   d0,d1
        bge.w   make_move
7:
        .endif
        move.w  TICK(a5),d0
        sub.w   THINKBASE(a5),d0
        andi.l  #0xFFFF,d0
        divu    #10,d0
        swap    d0                      | d0 = ticks modulo 10
        cmpi.w  #5,d0
        blt.s   1f
        bne.s   2f
        cmpi.b  #0x3C,DEPTH(a5)
        bge.s   2f
        addq.b  #4,DEPTH(a5)
2:      lea     txt_score,a0
        bra.w   show
1:      moveq   #0,d1
        moveq   #0,d2
        move.b  CANDFROM(a5),d1
        cmpi.b  #NONE,d1
        beq.s   2b
        move.b  CANDTO(a5),d2
        bra.w   show_move
9:      rts

| ---- the sensors: one change per tick is followed ----
on_sensors:
        lea     OCCNOW(a5),a0
        lea     OCCPREV(a5),a1
        moveq   #0,d5                   | changes seen
        moveq   #0,d3                   | line
1:      move.b  (a0,d3.w),d4
        move.b  (a1,d3.w),d6
        eor.b   d4,d6
        beq.s   3f
        moveq   #0,d7
2:      btst    d7,d6
        beq.s   4f
        addq.w  #1,d5
        move.w  d3,d1                   | the square of the change
        lsl.w   #3,d1
        add.w   d7,d1
        moveq   #0,d2                   | 1 when a piece was lifted
        btst    d7,d4
        bne.s   4f
        moveq   #1,d2
4:      addq.w  #1,d7
        cmpi.w  #8,d7
        blt.s   2b
3:      addq.w  #1,d3
        cmpi.w  #8,d3
        blt.s   1b
        move.l  (a0),(a1)               | the sensors as now seen
        move.l  4(a0),4(a1)
        cmpi.b  #ST_SHOWN,STATE(a5)
        beq.s   shown_check
        cmpi.w  #1,d5
        bne.s   9f
        move.b  STATE(a5),d0
        cmpi.b  #ST_READY,d0
        beq.s   5f
        cmpi.b  #ST_MEM,d0
        bne.s   9f
5:      tst.w   d2
        bne.w   on_lift
        bra.w   on_place
9:      rts

| The machine's move waits until the sensors show its board.
shown_check:
        moveq   #0,d3
1:      move.w  d3,d1                   | rank d3: row 7 - d3 of the board
        eori.w  #7,d1
        lsl.w   #3,d1
        moveq   #0,d4
        moveq   #7,d7
2:      tst.b   BOARD(a5,d1.w)
        beq.s   3f
        bset    d7,d4
3:      addq.w  #1,d1
        subq.w  #1,d7
        bpl.s   2b
        | d4 has file a in bit 7: reverse into file a in bit 0
        moveq   #0,d6
        moveq   #7,d7
4:      lsr.b   #1,d4
        roxl.b  #1,d6
        dbra    d7,4b
        cmp.b   (a0,d3.w),d6
        bne.s   9f
        addq.w  #1,d3
        cmpi.w  #8,d3
        blt.s   1b
        clr.b   LEDON(a5)
        move.b  #ST_READY,STATE(a5)
9:      rts

on_lift:                                | d1 = square
        move.w  d1,d3
        eori.w  #0x38,d3
        cmpi.b  #2,PENDING(a5)
        bne.s   1f
        clr.b   BOARD(a5,d3.w)          | the pawn taken en passant
        clr.b   PENDING(a5)
        bra.w   complete_move
1:      cmpi.b  #NONE,HELD(a5)
        bne.s   2f
        move.b  d1,HELD(a5)
        tst.b   PENDING(a5)
        bne.s   9f
        clr.b   CAPTURE(a5)
        lea     BOARD(a5),a0            | the board before the move
        lea     BEFORE(a5),a1
        moveq   #15,d0
3:      move.l  (a0)+,(a1)+
        dbra    d0,3b
9:      rts
2:      move.b  #1,CAPTURE(a5)
        rts

on_place:                               | d1 = square t
        moveq   #0,d0
        move.b  HELD(a5),d0
        cmpi.b  #NONE,d0
        beq.w   9f
        move.b  #NONE,HELD(a5)
        move.w  d0,d3                   | d3 from index, d4 to index
        eori.w  #0x38,d3
        move.w  d1,d4
        eori.w  #0x38,d4
        move.b  BOARD(a5,d4.w),d6       | what stood on t
        move.b  BOARD(a5,d3.w),d5
        move.b  d5,BOARD(a5,d4.w)
        clr.b   BOARD(a5,d3.w)
        tst.b   PENDING(a5)
        beq.s   1f
        clr.b   PENDING(a5)             | the rook of a castling
        bra.w   complete_move
1:      andi.b  #0x3B,d5
        move.w  d0,d2                   | d2 = file distance
        andi.w  #7,d2
        move.w  d1,d7
        andi.w  #7,d7
        sub.w   d7,d2
        bpl.s   2f
        neg.w   d2
2:      cmpi.b  #KING,d5
        bne.s   3f
        cmpi.w  #2,d2
        bne.s   3f
        move.b  #1,PENDING(a5)          | castling: the rook follows
        rts
3:      cmpi.b  #PAWN,d5
        bne.s   complete_move
        tst.w   d2
        beq.s   4f
        tst.b   d6
        bne.s   4f
        tst.b   CAPTURE(a5)
        bne.s   4f
        move.b  #2,PENDING(a5)          | en passant: the taken pawn is lifted next
        rts
4:      move.w  d1,d2
        lsr.w   #3,d2
        beq.s   5f
        cmpi.w  #7,d2
        bne.s   complete_move
5:      move.b  d1,PROMOSQ(a5)          | promotion: asked on the LCD
        move.b  #5,PROMOPC(a5)
        move.b  STATE(a5),RETSTATE(a5)
        move.b  #ST_PROMO,STATE(a5)
        lea     txt_promo,a0
        bra.w   show
9:      rts

finish_promo:
        moveq   #0,d1
        move.b  PROMOSQ(a5),d1
        eori.w  #0x38,d1
        moveq   #0,d0
        move.b  PROMOPC(a5),d0
        lea     piece_byte,a0
        move.b  0(a0,d0.w),d0
        move.b  BOARD(a5,d1.w),d2
        andi.b  #BLACKBIT,d2
        or.b    d2,d0
        move.b  d0,BOARD(a5,d1.w)
        move.b  RETSTATE(a5),STATE(a5)

complete_move:
        .if MODE == 3
        tst.b   IGNORED(a5)
        bne.s   1f
        cmpi.b  #ST_MEM,STATE(a5)
        beq.s   3f
        cmpi.b  #ST_READY,STATE(a5)
        bne.s   1f
        cmpi.b  #NONE,MCOLOUR(a5)
        beq.s   1f
3:      move.b  #1,IGNORED(a5)          | this move is not taken
        lea     BEFORE(a5),a0
        lea     BOARD(a5),a1
        moveq   #15,d0
2:      move.l  (a0)+,(a1)+
        dbra    d0,2b
        rts
1:
        .endif
        eori.b  #1,SIDE(a5)
        cmpi.b  #ST_MEM,STATE(a5)
        bne.s   1f
        lea     txt_mem,a0
        bra.w   show
1:      cmpi.b  #ST_READY,STATE(a5)
        bne.s   9f
        move.b  MCOLOUR(a5),d0
        cmp.b   SIDE(a5),d0
        beq.w   start_think
9:      rts

| ---- work done while thinking: one node per call ----
        .org 0x3F00
think_step:
        nop
        addq.l  #1,NODES(a5)            | 0x3F02: the node counter's instruction
        bsr.w   divide_step
        move.l  NODES(a5),d0
        move.w  d0,d5
        mulu    d0,d5
        btst    #0,d0
        beq.s   1f
        bsr.w   nibbles
        rts
1:      btst    #1,d0
        beq.s   2f
        bsr.w   nibbles_tail
        rts
2:      bsr.w   nibbles_swap
        rts

| a division by the node count modulo 8: one in eight divides by zero
        .org 0x4730
divide_step:
        move.l  NODES(a5),d4
        moveq   #7,d3
        and.l   d4,d3
        divu    d3,d4                   | 0x4738
        rts

| rotations of the node count
        .org 0x6CB4
nibbles:
        move.l  d4,d2
        rol.w   #8,d2
nibbles_swap:
        ror.b   #4,d2                   | 0x6CB8
        swap    d2
nibbles_rest:
        ror.l   #1,d2                   | 0x6CBC
        rol.b   #2,d2
        move.l  d2,SCRATCH(a5)
        rts
nibbles_tail:
        moveq   #3,d2
        bra.w   nibbles_rest

| ---- worked examples of the core-state route: the firmware never runs them; vector 47
|      makes them part of the translation, and the tests call them one by one ----
        .org 0x7000
examples:
        bsr.w   ex_divu
        bsr.w   ex_rte
        bsr.w   ex_mulu
        bsr.w   ex_movem
        bsr.w   ex_pea
        rte
        .org 0x7100
ex_divu:
        divu    d5,d6                   | 0x7100
        rts
        .org 0x7110
ex_rte:
        rte                             | 0x7110
        .org 0x7120
ex_mulu:
        mulu    d2,d1                   | 0x7120
        rts
        .org 0x7130
ex_movem:
        movem.l d0-d2,-(sp)             | 0x7130
        rts
        .org 0x7140
ex_pea:
        pea     ex_pea_target(pc)       | 0x7140
        rts
ex_pea_target:
        rts

        .org 0xFFFE
        .word 0
