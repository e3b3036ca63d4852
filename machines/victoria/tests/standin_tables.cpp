#include "machines/victoria/tests/standin_tables.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "machines/victoria/machine.h"
#include "machines/victoria/translation_glue.h"

// The glue of the two stand-in translations: each forwards to the unit's own.
#define VIC_STANDIN_GLUE(ns)                                                                         \
    namespace brisel::victoria::ns {                                                                 \
    cpu65::Transfer vic_untranslated_stub(cpu65::HandlerState& s) {                                  \
        return victoria::vic_untranslated_stub(s);                                                   \
    }                                                                                                \
    cpu65::Transfer vic_exit_stub(cpu65::HandlerState& s) { return victoria::vic_exit_stub(s); }     \
    int vic_bus_read(uint16_t address) { return victoria::vic_bus_read(address); }                   \
    void vic_bus_write(uint16_t address, uint8_t value) { victoria::vic_bus_write(address, value); } \
    uint64_t& vic_node_counter = victoria::vic_node_counter;                                         \
    extern const cpu65::HandlerFn vic_handler_table[0x10000];                                        \
    }
// The node counter is a reference, so nodes counted by either translation land in the unit's own
// counter.
VIC_STANDIN_GLUE(standin_nmos)
VIC_STANDIN_GLUE(standin_cmos)

namespace brisel::victoria::test {

void use_standin_table(StandInTable which) {
    VicMachine& m = vic_machine();
    const cpu65::HandlerFn* table = which == StandInTable::Nmos   ? standin_nmos::vic_handler_table
                                    : which == StandInTable::Cmos ? standin_cmos::vic_handler_table
                                                                  : nullptr;
    // For Interpreted this value has no effect, since each entry is then null.
    const cpu65::HandlerFn stub = which == StandInTable::Nmos ? &standin_nmos::vic_untranslated_stub
                                                              : &standin_cmos::vic_untranslated_stub;
    for (uint32_t pc = 0; pc < cpu65::kAddressSpace; ++pc) {
        const cpu65::HandlerFn entry = table == nullptr ? nullptr : table[pc];
        // The translation's stub has another address than the unit's, so left as it is it would
        // pass for translated code.
        m.block.table_copy[pc] = entry == nullptr || entry == stub ? &vic_untranslated_stub : entry;
    }
    // Without this mark the next run would make its own copy over the entries just written.
    m.run.table_copied = 1;
}

// Gives 0 after Interpreted.
size_t translated_entries() {
    const VicMachine& m = vic_machine();
    return static_cast<size_t>(std::count_if(std::begin(m.block.table_copy), std::end(m.block.table_copy),
                                             [](cpu65::HandlerFn f) { return f != &vic_untranslated_stub; }));
}

}  // namespace brisel::victoria::test
