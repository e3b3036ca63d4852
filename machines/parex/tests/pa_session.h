// The Par Excellence unit under the shared UCI test driver, on its stand-in firmware images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machines/common/testing/uci_session.h"
#include "machines/parex/firmware.h"
#include "machines/parex/unit.h"

namespace brisel::parex::test {

// The stand-in firmware images, assembled from standin.s (see its header).
extern const uint8_t kStandIn0[32768];  // plays its table of moves
extern const uint8_t kStandIn1[32768];  // never moves
extern const uint8_t kStandIn2[32768];  // answers MOVE with an announcement that never ends
extern const uint8_t kStandIn3[32768];  // never shows level 12
extern const uint8_t kStandIn4[32768];  // keeps its book in use after a set-up

inline void install_stand_in(const uint8_t* image) { parex_install_stand_in_firmware(image, true); }

inline machines::testing::SessionUnit parex_session_unit() {
    return {&::parex_unit(), "PAREX_JOURNAL", {"PAREX_ROM"}, install_stand_in};
}

class UciSession : public machines::testing::UciSession {
  public:
    explicit UciSession(const uint8_t* firmware, const std::vector<std::string>& environment = {})
        : machines::testing::UciSession(parex_session_unit(), firmware, environment) {}
};

inline std::string go_and_wait(UciSession& s, const std::string& position,
                               const std::string& go = "go movetime 1500") {
    s.send(position);
    s.send(go);
    return s.wait_for("bestmove");
}

}  // namespace brisel::parex::test
