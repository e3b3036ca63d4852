// The Victoria machine engine: a UCI engine on the unit's two streams that answers every
// "go" with a move found by the emulated Conchess Plymate Victoria.
#pragma once

namespace brisel::victoria {

// Serves UCI commands until "quit" (the arguments are not used). Returns 0.
int vic_main(int argc, char** argv);

}  // namespace brisel::victoria
