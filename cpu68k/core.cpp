// Core operations: initialisation, reset, the status register, interrupts and exceptions.
#include "cpu68k/core.h"

#include "cpu68k/decode.h"

namespace cpu68k {

namespace {

uint32_t default_read(void*, uint32_t) { return 0; }
void default_write(void*, uint32_t, uint32_t) {}
uint32_t default_int_ack(void*, uint32_t) { return kAutovector; }

// The reset's cost, left as pending reset cycles.
constexpr uint32_t kResetVector = 0;

}  // namespace

M68kCore::M68kCore() {
    initialise();
    set_bus(M68kBus{});
    state.address_mask = 0xFFFFFF;
    state.sr_mask = kSrMask68000;
}

void M68kCore::initialise() {
    // The static local runs build_tables once per process, so entries adjusted afterwards survive
    // the construction of further cores.
    static const bool built = [] {
        build_tables();
        return true;
    }();
    (void)built;
}

void M68kCore::set_bus(const M68kBus& callbacks) {
    bus = callbacks;
    if (!bus.read8) bus.read8 = default_read;
    if (!bus.read16) bus.read16 = default_read;
    if (!bus.read32) bus.read32 = default_read;
    if (!bus.write8) bus.write8 = default_write;
    if (!bus.write16) bus.write16 = default_write;
    if (!bus.write32) bus.write32 = default_write;
    if (!bus.int_ack) bus.int_ack = default_int_ack;
    bool has_window = bus.window != nullptr;
    // A word also needs the byte after its offset and a long the next three. A 0x10000-byte window
    // gives limits 0xFFFF and 0xFFFD, so the last word starts at 0xFFFE and the last long at
    // 0xFFFC. The size checks keep the unsigned subtraction from wrapping.
    window_words_ = has_window && bus.window_size >= 2 ? bus.window_size - 1 : 0;
    window_longs_ = has_window && bus.window_size >= 4 ? bus.window_size - 3 : 0;
}

bool M68kCore::select_cpu_type(uint32_t type) {
    if (type != kCpuType68000) return false;
    state.cpu_type = type;
    state.address_mask = 0xFFFFFF;
    state.sr_mask = kSrMask68000;
    state.vector_base = 0;
    return true;
}

void M68kCore::pulse_reset() {
    state.stopped = 0;
    state.flag_t1 = state.flag_t0 = 0;
    state.flag_m = 0;
    // Enter supervisor state through the bank so the stack pointer in use is saved.
    switch_stack(1, 0);
    state.int_mask = 7;
    state.int_level = 0;
    state.nmi_pending = 0;
    state.vector_base = 0;
    // Loaded only after the bank switch, which would otherwise store this value in the outgoing
    // stack's slot.
    a(7) = read32(0);
    state.pc = read32(4);
    state.previous_pc = state.pc;
    cycles_remaining = 0;
    state.reset_cycles = exception_cycles[kResetVector];
}

uint32_t M68kCore::sr() const {
    const M68kState& s = state;
    // X and C are kept in bit 8 of their words, N and V in bit 7; other bits may hold leftovers,
    // hence the masks. Z is inverted: a zero flag_z means Z is set.
    return (s.flag_t1 << 15) | (s.flag_t0 << 14) | (s.flag_s << 13) | (s.flag_m << 12) | (s.int_mask << 8) |
           ((s.flag_x >> 4) & 0x10) | ((s.flag_n >> 4) & 0x08) | ((s.flag_z == 0) << 2) |
           ((s.flag_v >> 6) & 0x02) | ((s.flag_c >> 8) & 0x01);
}

void M68kCore::set_ccr(uint32_t value) {
    state.flag_x = (value << 4) & 0x100;
    state.flag_n = (value << 4) & 0x80;
    // Z set in value gives 0 and Z clear gives 4, matching the inverted sense that sr() reads.
    state.flag_z = ~value & 0x04;
    state.flag_v = (value << 6) & 0x80;
    state.flag_c = (value << 8) & 0x100;
}

// The old S and M choose the slot to save, so callers must not change them first. When both banks
// are the same, A7 is stored and read straight back.
void M68kCore::switch_stack(uint32_t new_s, uint32_t new_m) {
    int from = state.flag_s ? (state.flag_m ? kMasterStack : kInterruptStack) : kUserStack;
    int to = new_s ? (new_m ? kMasterStack : kInterruptStack) : kUserStack;
    state.stack_pointers[from] = a(7);
    a(7) = state.stack_pointers[to];
    state.flag_s = new_s;
    state.flag_m = new_m;
}

void M68kCore::set_sr(uint32_t value) {
    value &= state.sr_mask;
    state.flag_t1 = (value >> 15) & 1;
    state.flag_t0 = (value >> 14) & 1;
    state.int_mask = (value >> 8) & 7;
    set_ccr(value);
    switch_stack((value >> 13) & 1, (value >> 12) & 1);
}

uint32_t M68kCore::set_irq_level(uint32_t level) {
    uint32_t previous = state.int_level;
    state.int_level = level & 7;
    // Only the change to 7 counts: holding the line at 7 adds no request until it has dropped and
    // risen again.
    if (previous != 7 && state.int_level == 7) state.nmi_pending = 1;
    return previous;
}

void M68kCore::enter_supervisor() {
    state.flag_t1 = state.flag_t0 = 0;
    switch_stack(1, state.flag_m);
}

void M68kCore::exception(uint32_t vector, uint32_t frame_pc) {
    // Taken before enter_supervisor, which clears the trace bits and sets S; the frame must show
    // the interrupted state. With the supervisor A7 at 0x1000, PC lands at 0xFFC and SR at 0xFFA.
    uint32_t old_sr = sr();
    enter_supervisor();
    push32(frame_pc);
    push16(old_sr);
    state.pc = read32(state.vector_base + 4 * vector);
}

void M68kCore::instruction_exception(uint32_t vector, uint32_t frame_pc) {
    exception(vector, frame_pc);
    // step() still charges the opcode's table cost afterwards. With costs of 34 and 4, 30 is
    // charged here and 4 there. The signed casts allow a negative difference.
    cycles_remaining -=
        static_cast<int32_t>(exception_cycles[vector]) - static_cast<int32_t>(instruction_cycles[state.ir]);
}

// An autovectored level 5 gives vector 29, read from vector_base + 116. An answer that is neither
// special nor at most 255 returns before any processor state changes.
void M68kCore::take_interrupt(uint32_t level) {
    uint32_t answer = bus.int_ack(bus.context, level);
    uint32_t vector;
    if (answer == kAutovector)
        vector = 24 + level;
    else if (answer == kSpurious)
        vector = 24;
    else if (answer <= 255)
        vector = answer;
    else
        return;
    uint32_t old_sr = sr();
    enter_supervisor();
    // Raised after old_sr is captured, so the frame keeps the previous mask while further requests
    // at this level are held off.
    state.int_mask = level;
    uint32_t new_pc = read32(state.vector_base + 4 * vector);
    // An empty vector entry falls back to vector 15, the uninitialised interrupt vector; the cost
    // charged is still that of the original vector.
    if (new_pc == 0) new_pc = read32(state.vector_base + 4 * 15);
    push32(state.pc);
    push16(old_sr);
    state.pc = new_pc;
    cycles_remaining -= exception_cycles[vector];
}

void M68kCore::check_interrupts() {
    // Level 7 can never exceed a mask of 7, so this latch is what lets it through. It is cleared
    // first so that each request is taken once.
    if (state.nmi_pending) {
        state.nmi_pending = 0;
        state.stopped &= ~kStopBit;
        if (!(state.stopped & kHaltBit)) take_interrupt(7);
    } else if (state.int_level > state.int_mask) {
        state.stopped &= ~kStopBit;
        if (!(state.stopped & kHaltBit)) take_interrupt(state.int_level);
    }
}

}  // namespace cpu68k
