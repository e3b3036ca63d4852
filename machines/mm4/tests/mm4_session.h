// The MM IV unit under the shared UCI test driver, on its stand-in firmware images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machines/common/testing/uci_session.h"
#include "machines/mm4/firmware.h"
#include "machines/mm4/tests/standin_images.h"
#include "machines/mm4/unit.h"

namespace brisel::mm4::test {

inline machines::testing::SessionUnit mm4_session_unit() {
    return {&mm4_unit(), "MM4_JOURNAL", {"MM4_VITESSE", "MM4_ROM"}, mm4_install_stand_in_firmware};
}

class UciSession : public machines::testing::UciSession {
  public:
    explicit UciSession(const uint8_t* firmware, const std::vector<std::string>& environment = {})
        : machines::testing::UciSession(mm4_session_unit(), firmware, environment) {}
};

}  // namespace brisel::mm4::test
