#include "machines/mm4/tests/standin_table.h"

#include "machines/mm4/run_loop.h"
#include "machines/mm4/translation_glue.h"

// The glue of the stand-in translation: each name forwards to the unit's own. The table is
// declared here, not through the translation's header: a built-in image's translation has a
// header of the same name, which would be found first.
namespace brisel::mm4::standin {
cpu65::Transfer mm4_untranslated_stub(cpu65::HandlerState& s) { return mm4::mm4_untranslated_stub(s); }
cpu65::Transfer mm4_exit_stub(cpu65::HandlerState& s) { return mm4::mm4_exit_stub(s); }
int mm4_bus_read(uint16_t address) { return mm4::mm4_bus_read(address); }
void mm4_bus_write(uint16_t address, uint8_t value) { mm4::mm4_bus_write(address, value); }
uint64_t& mm4_node_counter = mm4::mm4_node_counter;
extern const cpu65::HandlerFn mm4_handler_table[0x10000];
}  // namespace brisel::mm4::standin

namespace brisel::mm4::test {

void use_translated_standin(bool on) {
    if (on)
        mm4_use_table(standin::mm4_handler_table, &standin::mm4_untranslated_stub);
    else
        mm4_use_table(nullptr, nullptr);
}

}  // namespace brisel::mm4::test
