// The Modena machine engine's main: machines::unit_main over the unit's description.
#pragma once

namespace brisel::modena {

int mod_main(int argc, char** argv);

}  // namespace brisel::modena
