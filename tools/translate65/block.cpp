/*
 * Follows emulated instructions from a head address and records them as one list of steps,
 * deciding at each transfer of control whether the path runs on or ends. Straight code is followed
 * as it comes. Trace style also follows jumps, chosen taken branches and calls, pairing each
 * inlined call with its return through a stack of pushed values. The result carries the way out of
 * the block and a cycle threshold that the code writer compares with the budget.
 */
#include "tools/translate65/block.h"

#include <algorithm>
#include <bitset>

namespace translate65 {

// If the head itself is not performed, or max_block is 0, the block comes back without steps and
// with a direct end at the head.
Block build_block(const Description& d, const BankDescription& bank, const Coverage& c, uint16_t head) {
    Block blk;
    blk.head = head;
    // Marks the addresses already on the path, so that it ends before repeating one and the loop
    // below terminates.
    std::bitset<0x10000> in_block;
    std::vector<uint16_t> inline_stack;  // pushed values of the calls run into
    int heads_passed = 0;
    const bool trace = d.blocks == BlockStyle::Trace;
    uint16_t pc = head;
    auto end_direct = [&](uint16_t at) {
        blk.end = ExitKind::Direct;
        blk.end_pc = at;
    };
    for (;;) {
        // Tested before the step is added: the refused address becomes end_pc and is not part of
        // the block.
        if (static_cast<int>(blk.steps.size()) >= d.max_block || !c.performed(pc) || in_block[pc]) {
            end_direct(pc);
            break;
        }
        // Another head has a handler of its own, so the path normally stops in front of it. Trace
        // style may run through some: with max_heads_passed at 2, the third one met ends the
        // block.
        if (pc != head && c.head[pc]) {
            if (!trace || heads_passed >= d.max_heads_passed) {
                end_direct(pc);
                break;
            }
            ++heads_passed;
        }
        in_block[pc] = true;
        const Instruction in = c.at(pc);
        Step st;
        st.pc = pc;
        bool stop = false;
        switch (in.flow) {
            case Flow::Next:
                pc = in.next_pc();
                break;
            case Flow::Branch: {
                const uint16_t taken = in.target();
                const uint16_t fall = in.next_pc();
                if (!trace) {
                    st.continue_taken = false;  // the taken side leaves the block
                } else if (taken == head) {
                    // The loop's own exit is a side exit: the block ends at its back edge.
                    st.continue_taken = false;
                    st.other = ExitKind::LoopBack;
                    blk.loops = true;
                    end_direct(fall);
                    stop = true;
                } else {
                    // The path falls through unless the bank description lists this branch's
                    // address as one to follow on its taken side.
                    st.continue_taken = std::find(bank.follow_taken.begin(), bank.follow_taken.end(), pc) !=
                                        bank.follow_taken.end();
                }
                if (!stop) pc = st.continue_taken ? taken : fall;
                break;
            }
            case Flow::Jump:
                if (in.target() == head && trace) {
                    blk.end = ExitKind::LoopBack;
                    blk.loops = true;
                    stop = true;
                } else if (trace) {
                    pc = in.target();
                } else {
                    end_direct(in.target());
                    stop = true;
                }
                break;
            case Flow::Call:
                if (d.ram_call_test && d.in_ram(in.target())) {
                    // The block goes on after the pair; its bound counts the RTS too.
                    st.ram_call = true;
                    // Room for the RTS of the pair, 6 cycles plus the usual 2. With the JSR's own
                    // 6 + 2 added below, the step raises the threshold by 16.
                    blk.threshold += 6 + 2;
                    pc = in.next_pc();
                } else if (trace && d.return_prediction &&
                           static_cast<int>(inline_stack.size()) < d.max_inline_depth &&
                           c.performed(in.target()) && !in_block[in.target()] && in.target() != head) {
                    // Inlining needs a performed target that is not yet on the path and a free
                    // level of depth. A recursive call therefore fails the test and ends the block
                    // instead.
                    st.inline_call = true;
                    // JSR pushes the address of its own last byte: at 0x0400 it pushes 0x0402, and
                    // the matching return goes on at 0x0403.
                    st.pushed = static_cast<uint16_t>(pc + 2);
                    inline_stack.push_back(st.pushed);
                    pc = in.target();
                } else {
                    end_direct(in.target());
                    stop = true;
                }
                break;
            case Flow::Return:
                // The innermost inlined call is the one this RTS should match. With none open, the
                // destination is known only at run time and the block ends in a dispatch.
                if (!inline_stack.empty()) {
                    st.predicted_return = true;
                    st.pushed = inline_stack.back();
                    inline_stack.pop_back();
                    pc = static_cast<uint16_t>(st.pushed + 1);
                } else {
                    blk.end = ExitKind::Dispatch;
                    stop = true;
                }
                break;
            case Flow::ReturnInterrupt:
                blk.end = d.rti_dispatch ? ExitKind::Dispatch : ExitKind::ExitStub;
                stop = true;
                break;
            case Flow::JumpIndirect:
                blk.end = ExitKind::Dispatch;
                stop = true;
                break;
            case Flow::Break:
                end_direct(pc);  // never reached: BRK is always interpreted
                stop = true;
                break;
        }
        blk.steps.push_back(st);
        // The 2 covers cycles taken beyond the base count, such as a page crossing and decimal
        // mode in the same ADC. Steps of 2, 3 and 4 base cycles give 4 + 5 + 6 = 15.
        blk.threshold += in.base_cycles + 2;
        if (stop) break;
    }
    return blk;
}

}  // namespace translate65
