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

// A stand-in firmware goes with no module, as in a build without images (a file named by
// VARLO_MODULE is still loaded); the built-in image (null) with the built-in module.
inline void install_stand_in(const uint8_t* image) {
    varlo_install_stand_in_firmware(image);
    if (image != nullptr)
        varlo_install_no_module();
    else
        varlo_install_stand_in_module(nullptr);
}

inline machines::testing::SessionUnit varlo_session_unit() {
    return {&varlo65_unit(), "VARLO_JOURNAL", {"VARLO_VITESSE", "VARLO_ROM", "VARLO_MODULE"}, install_stand_in};
}

class UciSession : public machines::testing::UciSession {
  public:
    explicit UciSession(const uint8_t* firmware, const std::vector<std::string>& environment = {})
        : machines::testing::UciSession(varlo_session_unit(), firmware, environment) {}
};

}  // namespace brisel::varlo65::test
