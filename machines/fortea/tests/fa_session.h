// The Forte A unit under the shared UCI test driver, on its stand-in firmware images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machines/common/testing/uci_session.h"
#include "machines/fortea/firmware.h"
#include "machines/fortea/unit.h"

namespace brisel::fortea::test {

// The stand-in firmware images, assembled from standin.s (see its header).
extern const uint8_t kStandIn0[65536];  // moves on Go
extern const uint8_t kStandIn1[65536];  // answers at once without thinking
extern const uint8_t kStandIn2[65536];  // never moves
extern const uint8_t kStandIn3[65536];  // lights a square but shows no move
extern const uint8_t kStandIn4[65536];  // refuses the moves played on its board

inline machines::testing::SessionUnit fortea_session_unit() {
    return {&fortea_unit(), "FA_JOURNAL", {"FA_VITESSE", "FA_ROM"}, fa_install_stand_in_firmware};
}

class UciSession : public machines::testing::UciSession {
  public:
    explicit UciSession(const uint8_t* firmware, const std::vector<std::string>& environment = {})
        : machines::testing::UciSession(fortea_session_unit(), firmware, environment) {}
};

}  // namespace brisel::fortea::test
