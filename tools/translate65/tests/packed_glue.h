// The bindings of the packed-flag, one-unit-per-instruction test translations.
#pragma once

#include "tools/translate65/tests/onefn_harness.h"

namespace translate65::packed_tests {

// clang-format off
struct ExamplesTag {};  using ExamplesUnit = onefn_harness::OnefnUnit<ExamplesTag>;
// The tag repeats a name from onefn_glue.h, but its namespace makes it another type, so the two
// units share no static state.
struct Fx65c02Tag {};   using Fx65c02Unit = onefn_harness::OnefnUnit<Fx65c02Tag>;
struct OpcodesTag {};   using OpcodesUnit = onefn_harness::OnefnUnit<OpcodesTag>;
// A fallback-only partner needs a tag of its own, since the same tag names this very unit.
struct Rand0Tag {};     using Rand0Unit = onefn_harness::OnefnUnit<Rand0Tag>;
struct Rand1Tag {};     using Rand1Unit = onefn_harness::OnefnUnit<Rand1Tag>;
struct Rand2Tag {};     using Rand2Unit = onefn_harness::OnefnUnit<Rand2Tag>;
struct Rand3Tag {};     using Rand3Unit = onefn_harness::OnefnUnit<Rand3Tag>;
// clang-format on

}  // namespace translate65::packed_tests
