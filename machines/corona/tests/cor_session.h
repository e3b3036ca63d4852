// The Corona unit under the shared UCI test driver, on its stand-in firmware images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machines/common/testing/uci_session.h"
#include "machines/corona/firmware.h"
#include "machines/corona/unit.h"

namespace brisel::corona::test {

// The stand-in firmware images, assembled from standin.s (see its header).
extern const uint8_t kStandIn0[65536];  // moves on PLAY
extern const uint8_t kStandIn1[65536];  // never searches
extern const uint8_t kStandIn2[65536];  // moves at once, no search (a book move)
extern const uint8_t kStandIn3[65536];  // refuses the SETUP mode
extern const uint8_t kStandIn4[65536];  // searches but ignores PLAY
extern const uint8_t kStandIn5[65536];  // ends its search without a move
extern const uint8_t kStandIn6[65536];  // loses the rook of a1 when the ANALYSIS mode is left

inline machines::testing::SessionUnit corona_session_unit() {
    return {&corona_unit(), "COR_JOURNAL", {"COR_VITESSE"}, cor_install_stand_in_firmware};
}

class UciSession : public machines::testing::UciSession {
  public:
    explicit UciSession(const uint8_t* firmware, const std::vector<std::string>& environment = {})
        : machines::testing::UciSession(corona_session_unit(), firmware, environment) {}
};

using machines::testing::contains;
using machines::testing::count_of;

}  // namespace brisel::corona::test
