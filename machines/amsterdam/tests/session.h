// The Amsterdam unit under the shared UCI test driver, on its stand-in firmware images (the
// first with its translation).
#pragma once

#include <string>
#include <vector>

#include "machines/amsterdam/tests/standin.h"
#include "machines/common/testing/uci_session.h"

namespace brisel::amsterdam::test {

machines::testing::SessionUnit amsterdam_session_unit();

class UciSession : public machines::testing::UciSession {
  public:
    explicit UciSession(const uint8_t* firmware, const std::vector<std::string>& environment = {"AMS_DET=1"})
        : machines::testing::UciSession(amsterdam_session_unit(), firmware, environment) {}
};

}  // namespace brisel::amsterdam::test
