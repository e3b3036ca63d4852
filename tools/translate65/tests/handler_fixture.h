// A fixture for calling a harness unit's translated handlers one at a time: a handler state
// on the unit's block (I set, the stack empty, Z clear) and the stack pushes a caller would
// have made before the handler runs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "cpu65/machine_block.h"

namespace translate65::harness {

template <class Unit>
class HandlerFixture : public ::testing::Test {
  protected:
    using State = cpu65::HandlerStateT<typename Unit::Block>;

    // After the unit's power-on: a fresh handler state on its block.
    void reset_state() {
        Unit::block_.flag_slot = 0x34;
        state_ = State{};
        state_.block = &Unit::block_;
        state_.s = 0xFF;
        state_.nz = 1;
    }
    uint8_t* mem() { return Unit::block_.memory; }
    void push(uint8_t v) {
        mem()[0x100 | state_.s] = v;
        state_.s = (state_.s - 1) & 0xFF;
    }
    // Pushes a return address as a JSR at ret - 2 would.
    void push_return(uint16_t ret) {
        push(static_cast<uint8_t>(ret >> 8));
        push(static_cast<uint8_t>(ret));
    }

    State state_{};
};

}  // namespace translate65::harness
