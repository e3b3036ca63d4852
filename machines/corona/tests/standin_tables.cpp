#include "machines/corona/tests/standin_tables.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "machines/corona/machine.h"
#include "machines/corona/translation_glue.h"

// The glue of the stand-in's translation: each forwards to the unit's own. The tables are
// declared here, not through the translation's header: a built-in image's translation has a
// header of the same name, which would be found first.
namespace brisel::corona::standin {
CorTransfer cor_untranslated_stub(CorState& s) { return corona::cor_untranslated_stub(s); }
CorTransfer cor_exit_stub(CorState& s) { return corona::cor_exit_stub(s); }
int cor_bus_read(uint16_t address) { return corona::cor_bus_read(address); }
void cor_bus_write(uint16_t address, uint8_t value) { corona::cor_bus_write(address, value); }
uint64_t& cor_node_counter = corona::cor_node_counter;
extern const CorHandler cor_handler_table[0x10000];
extern const CorHandler cor_handler_table_b1[0x10000];
}  // namespace brisel::corona::standin

namespace brisel::corona::test {

void use_standin_tables(bool translated) {
    CorMachine& m = cor_machine();
    const CorHandler* tables[2] = {standin::cor_handler_table, standin::cor_handler_table_b1};
    for (uint32_t bank = 0; bank < 2; ++bank) {
        for (uint32_t pc = 0; pc < cpu65::kAddressSpace; ++pc) {
            const CorHandler entry = translated ? tables[bank][pc] : nullptr;
            m.block.table_copy[bank * kBankOffsetOne + pc] =
                entry == nullptr || entry == &standin::cor_untranslated_stub ? &cor_untranslated_stub : entry;
        }
    }
    m.run.table_copied = 1;
    m.tables_translated = translated;
}

size_t translated_entries() {
    const CorMachine& m = cor_machine();
    return static_cast<size_t>(std::count_if(std::begin(m.block.table_copy), std::end(m.block.table_copy),
                                             [](CorHandler f) { return f != &cor_untranslated_stub; }));
}

}  // namespace brisel::corona::test
