// The Modena unit under the shared UCI test driver, on its stand-in firmware images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machines/common/testing/uci_session.h"
#include "machines/modena/firmware.h"
#include "machines/modena/tests/standin_images.h"
#include "machines/modena/unit.h"

namespace brisel::modena::test {

inline machines::testing::SessionUnit mod_session_unit() {
    return {&modena_unit(), "MOD_JOURNAL", {"MOD_VITESSE"}, mod_install_stand_in_firmware};
}

class UciSession : public machines::testing::UciSession {
  public:
    explicit UciSession(const uint8_t* firmware, const std::vector<std::string>& environment = {})
        : machines::testing::UciSession(mod_session_unit(), firmware, environment) {}
};

}  // namespace brisel::modena::test
