// The bindings the one-function test translations are generated for: one harness unit per
// translation (its Tag keeps its state apart), named in each description's "binding".
#pragma once

#include "tools/translate65/tests/onefn_harness.h"

namespace translate65::onefn_tests {

// clang-format off
struct ExamplesTag {};  using ExamplesUnit = onefn_harness::OnefnUnit<ExamplesTag>;
struct Rand0Tag {};     using Rand0Unit = onefn_harness::OnefnUnit<Rand0Tag>;
struct Rand1Tag {};     using Rand1Unit = onefn_harness::OnefnUnit<Rand1Tag>;
struct Rand2Tag {};     using Rand2Unit = onefn_harness::OnefnUnit<Rand2Tag>;
struct Rand3Tag {};     using Rand3Unit = onefn_harness::OnefnUnit<Rand3Tag>;
struct Fx6502Tag {};    using Fx6502Unit = onefn_harness::OnefnUnit<Fx6502Tag>;
struct Fx65c02Tag {};   using Fx65c02Unit = onefn_harness::OnefnUnit<Fx65c02Tag>;
// clang-format on

}  // namespace translate65::onefn_tests
