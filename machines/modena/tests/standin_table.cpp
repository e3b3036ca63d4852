#include "machines/modena/tests/standin_table.h"

#include "machines/modena/run_loop.h"
#include "machines/modena/translation_glue.h"

// The glue of the stand-in translation: each name forwards to the unit's own. The table is
// declared here, not through the translation's header: a built-in image's translation has a
// header of the same name, which would be found first.
namespace brisel::modena::standin {
cpu65::Transfer mod_untranslated_stub(cpu65::HandlerState& s) { return modena::mod_untranslated_stub(s); }
cpu65::Transfer mod_exit_stub(cpu65::HandlerState& s) { return modena::mod_exit_stub(s); }
int mod_bus_read(uint16_t address) { return modena::mod_bus_read(address); }
void mod_bus_write(uint16_t address, uint8_t value) { modena::mod_bus_write(address, value); }
uint64_t& mod_node_counter = modena::mod_node_counter;
extern const cpu65::HandlerFn mod_handler_table[0x10000];
}  // namespace brisel::modena::standin

namespace brisel::modena::test {

void use_translated_standin(bool on) {
    if (on)
        mod_use_table(standin::mod_handler_table, &standin::mod_untranslated_stub);
    else
        mod_use_table(nullptr, nullptr);
}

}  // namespace brisel::modena::test
