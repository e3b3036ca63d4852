#include "machines/registry/unit_interface.h"

#include <cstring>

// Each unit that exists declares `const UnitInterface& <folder>_unit();` in its unit.h; the build
// defines BRISEL_UNIT_BUILT_<FOLDER> for the units it links, so adding one rebuilds this file.
#if defined(BRISEL_UNIT_BUILT_FORTEA)
#include "machines/fortea/unit.h"
#define BRISEL_UNIT_FORTEA &fortea_unit()
#else
#define BRISEL_UNIT_FORTEA nullptr
#endif
#if defined(BRISEL_UNIT_BUILT_MM4)
#include "machines/mm4/unit.h"
#define BRISEL_UNIT_MM4 &mm4_unit()
#else
#define BRISEL_UNIT_MM4 nullptr
#endif
#if defined(BRISEL_UNIT_BUILT_VARLO65)
#include "machines/varlo65/unit.h"
#define BRISEL_UNIT_VARLO65 &varlo65_unit()
#else
#define BRISEL_UNIT_VARLO65 nullptr
#endif
#if defined(BRISEL_UNIT_BUILT_AMSTERDAM)
#include "machines/amsterdam/unit.h"
#define BRISEL_UNIT_AMSTERDAM &amsterdam_unit()
#else
#define BRISEL_UNIT_AMSTERDAM nullptr
#endif
#if defined(BRISEL_UNIT_BUILT_VICTORIA)
#include "machines/victoria/unit.h"
#define BRISEL_UNIT_VICTORIA &victoria_unit()
#else
#define BRISEL_UNIT_VICTORIA nullptr
#endif
#if defined(BRISEL_UNIT_BUILT_MODENA)
#include "machines/modena/unit.h"
#define BRISEL_UNIT_MODENA &modena_unit()
#else
#define BRISEL_UNIT_MODENA nullptr
#endif
#if defined(BRISEL_UNIT_BUILT_CORONA)
#include "machines/corona/unit.h"
#define BRISEL_UNIT_CORONA &corona_unit()
#else
#define BRISEL_UNIT_CORONA nullptr
#endif
#if defined(BRISEL_UNIT_BUILT_PAREX)
#include "machines/parex/unit.h"
#define BRISEL_UNIT_PAREX &parex_unit()
#else
#define BRISEL_UNIT_PAREX nullptr
#endif

namespace brisel::machines {

const UnitInterface* unit_at(int index) {
    const UnitInterface* units[kUnitCount] = {
        BRISEL_UNIT_FORTEA,   BRISEL_UNIT_MM4,    BRISEL_UNIT_VARLO65, BRISEL_UNIT_AMSTERDAM,
        BRISEL_UNIT_VICTORIA, BRISEL_UNIT_MODENA, BRISEL_UNIT_CORONA,  BRISEL_UNIT_PAREX};
    return index >= 0 && index < kUnitCount ? units[index] : nullptr;
}

const UnitInterface* find_unit(const char* folder) {
    for (int i = 0; i < kUnitCount; ++i) {
        const UnitInterface* u = unit_at(i);
        if (u && folder && std::strcmp(u->folder, folder) == 0) return u;
    }
    return nullptr;
}

}  // namespace brisel::machines
