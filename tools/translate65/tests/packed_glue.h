// The bindings of the packed-flag, one-unit-per-instruction test translations.
#pragma once

#include "tools/translate65/tests/onefn_harness.h"

namespace translate65::packed_tests {

// clang-format off
struct ExamplesTag {};  using ExamplesUnit = onefn_harness::OnefnUnit<ExamplesTag>;
struct Fx65c02Tag {};   using Fx65c02Unit = onefn_harness::OnefnUnit<Fx65c02Tag>;
// clang-format on

}  // namespace translate65::packed_tests
