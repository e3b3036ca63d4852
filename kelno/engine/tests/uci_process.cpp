/*
 * Ties the shared process and scratch helpers to the engine's executable name and its own scratch
 * folder.
 */
#include "kelno/engine/tests/uci_process.h"

namespace kelno::testing {

std::string kelno_executable_path() { return platform::testing::executable_beside_test("kelno"); }

std::string scratch_path(const std::string& name) {
    return platform::testing::scratch_path("kelno_e2e", name);
}

}  // namespace kelno::testing
