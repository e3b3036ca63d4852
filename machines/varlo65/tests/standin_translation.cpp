#include "machines/varlo65/tests/standin_translation.h"

#include "varlo_standin_onefn.h"

namespace brisel::varlo65::test {

int standin_run_translated(uint64_t target) { return standin::varlo_standin_run_translated(target); }

const uint8_t* standin_entry_bitmap() { return standin::varlo_standin_entry_bitmap; }

int standin_native_pcs() { return standin::varlo_standin_native_pcs; }

}  // namespace brisel::varlo65::test
