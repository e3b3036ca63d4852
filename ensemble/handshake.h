// The engine's answers until the ensemble proper is wired in: the UCI handshake, so that
// a UCI interface can already start it.
#pragma once

#include <cstdio>

namespace ensemble {

// Serves UCI lines from in: "uci" gets the id line and "uciok", "isready" gets "readyok",
// "quit" or the end of the input ends the loop; other lines are ignored. Returns 0.
int serve_handshake(std::FILE* in, std::FILE* out);

}  // namespace ensemble
