// The Varlo65 C unit under the shared UCI test driver, on its stand-in firmware images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machines/common/testing/uci_session.h"
#include "machines/varlo65/firmware.h"
#include "machines/varlo65/tests/standin_images.h"
#include "machines/varlo65/unit.h"

namespace brisel::varlo65::test {

inline machines::testing::SessionUnit varlo_session_unit() {
    return {&varlo65_unit(),
            "VARLO_JOURNAL",
            {"VARLO_VITESSE", "VARLO_ROM", "VARLO_MODULE"},
            varlo_install_stand_in_firmware};
}

class UciSession : public machines::testing::UciSession {
  public:
    explicit UciSession(const uint8_t* firmware, const std::vector<std::string>& environment = {})
        : machines::testing::UciSession(varlo_session_unit(), firmware, environment) {}
};

}  // namespace brisel::varlo65::test
