// The stand-in firmware's translation (tests/standin_translation.cmake): its run function and
// entry bitmap.
#pragma once

#include <cstdint>

namespace brisel::varlo65::test {

int standin_run_translated(uint64_t target);
const uint8_t* standin_entry_bitmap();
int standin_native_pcs();

}  // namespace brisel::varlo65::test
