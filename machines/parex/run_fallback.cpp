// The fallback-only run: the one-function frame without a translation, every PC in the
// fallback loop. Its own file, since the frame's macros stay defined after it.
#include "machines/parex/onefn_glue.h"
#include "machines/parex/run_until.h"

namespace brisel::parex {

int parex_run_fallback(uint64_t target) {
#define ONEFN_BINDING ParexBinding
#include "tools/translate65/onefn_frame.inc"
}

}  // namespace brisel::parex
