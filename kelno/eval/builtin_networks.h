// The network files built into the program. The bytes live in the kelno_networks library
// (assembled from the generated files with .incbin); linking that library into an executable
// installs them here. Without it, loading a built-in copy fails like a missing file.
#pragma once

#include <cstdint>

#include "kelno/eval/architecture.h"

namespace Kelno::Eval::NNUE {

struct BuiltinNetworkBytes {
    const unsigned char* data = nullptr;
    std::uint32_t size = 0;
    // The bytes are part of the program file's read-only image (the embedded copies): once
    // decoded, their pages may be dropped from memory and read back from the file if needed.
    bool in_program_image = false;
};

void install_builtin_networks(BuiltinNetworkBytes big, BuiltinNetworkBytes small);
BuiltinNetworkBytes builtin_network_bytes(BuiltinNetworkKind kind);

// Defined in kelno_networks: installs the embedded copies (also done by a static initialiser
// of that library, so linking it is enough). Returns false when the copies are empty.
bool register_embedded_networks();

}  // namespace Kelno::Eval::NNUE
