/*
 * Patches the recorded operands once the whole program has been placed, so that code can refer to
 * labels defined after it. The first failure ends the pass, with the fix-ups before it already
 * written to memory.
 */
#include "tools/translate65/programs/assembler.h"

namespace translate65::programs {

bool Assembler::resolve(std::string& error) {
    for (const Fix& f : fixes_) {
        const auto it = labels_.find(f.label);
        if (it == labels_.end()) {
            error = "unknown label " + f.label;
            return false;
        }
        const uint16_t target = static_cast<uint16_t>(it->second + f.add);
        switch (f.kind) {
            case Fix::Absolute:
                mem_[f.at] = static_cast<uint8_t>(target);
                mem_[static_cast<uint16_t>(f.at + 1)] = static_cast<uint8_t>(target >> 8);
                break;
            case Fix::Low:
                mem_[f.at] = static_cast<uint8_t>(target);
                break;
            case Fix::High:
                mem_[f.at] = static_cast<uint8_t>(target >> 8);
                break;
            case Fix::Relative: {
                // The offset counts from the byte after the operand: an operand at 0x8001 with its
                // target at 0x8000 gives -2, stored as 0xFE.
                const int offset = static_cast<int>(target) - static_cast<int>(f.at + 1);
                if (offset < -128 || offset > 127) {
                    error = "branch to " + f.label + " out of range";
                    return false;
                }
                mem_[f.at] = static_cast<uint8_t>(offset);
                break;
            }
        }
    }
    return true;
}

}  // namespace translate65::programs
