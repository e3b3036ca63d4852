// The all-stub handler table and the choice between it and a translation.
//
// A unit without a translation of the image it runs (a stand-in, a test program, a ROM file
// of its own) runs on a table whose every entry is its untranslated-PC stub: the run-time
// then hands every instruction to the interpreter, which gives the same machine, slower.
// The translation is used only for the built-in image it was generated from.
#pragma once

#include <array>

#include "cpu65/machine_block.h"

namespace cpu65 {

// One static table per unit and stub: every one of the 65,536 entries is Stub.
template <class Block, HandlerFnT<Block> Stub>
const HandlerFnT<Block>* all_stub_table() {
    static const std::array<HandlerFnT<Block>, kAddressSpace> table = [] {
        std::array<HandlerFnT<Block>, kAddressSpace> t{};
        t.fill(Stub);
        return t;
    }();
    return table.data();
}

// Which table the unit's next table copy is made from.
class TableChoice {
  public:
    bool translated() const { return translated_; }

    // Chooses the translation when use_translation, else the all-stub table. When the choice
    // changes, the table copy is marked to be made again by the next run until; a process
    // that runs one image makes it once.
    void choose(bool use_translation, HandlerRunGlobals& run) {
        if (use_translation == translated_) return;
        translated_ = use_translation;
        run.table_copied = 0;
    }

    template <class Fn>
    const Fn* table(const Fn* translation, const Fn* all_stub) const {
        return translated_ && translation != nullptr ? translation : all_stub;
    }

  private:
    bool translated_ = false;
};

}  // namespace cpu65
