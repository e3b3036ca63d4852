// The translation of the built-in image, when the build made one.
#include "machines/amsterdam/dispatch.h"

#if defined(BRISEL_AMSTERDAM_TRANSLATED)
#include "ams_translation.h"
#endif

namespace brisel::amsterdam {

const AmsTranslation* ams_built_in_translation() {
#if defined(BRISEL_AMSTERDAM_TRANSLATED)
    return &ams_translation();
#else
    return nullptr;
#endif
}

}  // namespace brisel::amsterdam
