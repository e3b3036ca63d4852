// Fused block formation: one path of emulated instructions from a block head, with side
// exits, inline calls with predicted returns, and native loops back to the head.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/translate65/coverage.h"
#include "tools/translate65/description.h"

namespace translate65 {

// How the path leaves the block after its last step, or a branch's other side.
enum class ExitKind : uint8_t {
    Direct,    // direct transfer to the table entry of pc
    LoopBack,  // back to the block head: per-turn budget test, next turn or cold twin
    Dispatch,  // through the table copy on a PC computed at run time
    ExitStub,  // RTI without rti_dispatch: the exit stub with the pulled PC
};

struct Step {
    uint16_t pc = 0;
    // Conditional branches: which side the path continues on, and what the other side does.
    bool continue_taken = false;
    ExitKind other = ExitKind::Direct;
    // JSR run into inline; RTS predicted to return to the JSR with this pushed value.
    bool inline_call = false;
    bool predicted_return = false;
    uint16_t pushed = 0;  // the JSR's own address + 2
    // JSR into RAM under ram_call_test: an RTS at the target runs as a pair, else hand-over.
    bool ram_call = false;
};

struct Block {
    uint16_t head = 0;
    std::vector<Step> steps;
    ExitKind end = ExitKind::Direct;  // after the last step (when it does not exit by itself)
    uint16_t end_pc = 0;              // for Direct
    int threshold = 0;                // sum over the steps of base cycles + 2
    bool loops = false;               // some exit is a LoopBack
};

Block build_block(const Description& d, const BankDescription& bank, const Coverage& c, uint16_t head);

}  // namespace translate65
