// The Corona machine engine's main: machines::unit_main over the unit's description.
#pragma once

namespace brisel::corona {

int cor_main(int argc, char** argv);

}  // namespace brisel::corona
