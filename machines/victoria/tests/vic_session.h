// The Victoria unit under the shared UCI test driver, on its stand-in firmware images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machines/common/testing/uci_session.h"
#include "machines/victoria/firmware.h"
#include "machines/victoria/unit.h"

namespace brisel::victoria::test {

// The stand-in firmware images, assembled from standin.s (see its header).
extern const uint8_t kStandIn0[32768];  // moves on Stop
extern const uint8_t kStandIn1[32768];  // never searches
extern const uint8_t kStandIn2[32768];  // moves at once, no node
extern const uint8_t kStandIn3[32768];  // also moves by itself after a few thousand nodes
extern const uint8_t kStandIn4[32768];  // never follows the moves played on its sensors

inline machines::testing::SessionUnit victoria_session_unit() {
    return {&victoria_unit(), "VIC_JOURNAL", {"VIC_VITESSE"}, vic_install_stand_in_firmware};
}

class UciSession : public machines::testing::UciSession {
  public:
    explicit UciSession(const uint8_t* firmware, const std::vector<std::string>& environment = {})
        : machines::testing::UciSession(victoria_session_unit(), firmware, environment) {}
};

}  // namespace brisel::victoria::test
