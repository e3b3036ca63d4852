// The MM IV machine engine's main: machines::unit_main over the unit's description.
#pragma once

namespace brisel::mm4 {

int mm4_main(int argc, char** argv);

}  // namespace brisel::mm4
