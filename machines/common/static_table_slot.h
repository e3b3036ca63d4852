// The static HandlerTable of a single-bank handler-table unit (the MM IV, the Modena): the
// unit's translation while the built-in image it was made from runs, otherwise the all-stub
// table (the interpreter runs every instruction with the same timing), or a table a test
// put in place (a translated stand-in) with the entry its untranslated PCs hold.
//
// Every change of table marks the table copy to be made again by the next run until; a
// process that runs one image makes it once. Stub is the unit's untranslated-PC stub.
#pragma once

#include <cstdint>

#include "cpu65/machine_block.h"
#include "cpu65/stub_table.h"

namespace brisel::machines {

template <cpu65::HandlerFn Stub>
class StaticTableSlot {
  public:
    // The table in use (the all-stub table until one was chosen).
    const cpu65::HandlerFn* table(cpu65::HandlerRunGlobals& run) {
        if (table_ == nullptr) set(all_stub(), Stub, run);
        return table_;
    }
    // The entry every untranslated PC of the table in use holds.
    cpu65::HandlerFn untranslated() const { return untranslated_; }

    // At power-on: the translation (null when none is built in) when the image running is
    // the one it was made from, else the all-stub table. A test's table stays in place.
    void select(bool translated_image, const cpu65::HandlerFn* translation, cpu65::HandlerRunGlobals& run) {
        if (override_ != nullptr)
            set(override_, override_untranslated_, run);
        else if (translated_image && translation != nullptr)
            set(translation, Stub, run);
        else
            set(all_stub(), Stub, run);
    }

    // Puts a test's table in place until called with null.
    void use(const cpu65::HandlerFn* table, cpu65::HandlerFn untranslated, cpu65::HandlerRunGlobals& run) {
        override_ = table;
        override_untranslated_ = untranslated;
        if (table == nullptr)
            set(all_stub(), Stub, run);
        else
            set(table, untranslated, run);
    }

    // Entries of the table in use that are not its untranslated entry.
    uint32_t translated_entries(cpu65::HandlerRunGlobals& run) {
        const cpu65::HandlerFn* t = table(run);
        uint32_t n = 0;
        for (uint32_t pc = 0; pc < cpu65::kAddressSpace; ++pc)
            if (t[pc] != untranslated_) ++n;
        return n;
    }

  private:
    static const cpu65::HandlerFn* all_stub() { return cpu65::all_stub_table<cpu65::MachineBlock, Stub>(); }

    void set(const cpu65::HandlerFn* table, cpu65::HandlerFn untranslated, cpu65::HandlerRunGlobals& run) {
        if (table == table_ && untranslated == untranslated_) return;
        table_ = table;
        untranslated_ = untranslated;
        run.table_copied = 0;
    }

    const cpu65::HandlerFn* table_ = nullptr;
    cpu65::HandlerFn untranslated_ = nullptr;
    const cpu65::HandlerFn* override_ = nullptr;
    cpu65::HandlerFn override_untranslated_ = nullptr;
};

}  // namespace brisel::machines
