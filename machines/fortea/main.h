// The Forte A engine's UCI main on the unit's two streams.
#pragma once

namespace brisel::fortea {

int fa_main(int argc, char** argv);

}  // namespace brisel::fortea
