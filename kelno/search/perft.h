// Perft: the number of leaf nodes of the legal-move tree to a depth, the standard check of
// move generation and of making and unmaking moves.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>

#include "kelno/search/position.h"

namespace kelno {

// Receives one root move's UCI text and its count; the caller decides where lines go.
using PerftLineListener = std::function<void(std::string_view move_text, std::uint64_t count)>;

// A count of hours can be ended: once *stop (when given) is true the count returns what it
// has counted so far, and the root move it was in gets no line.

// Counts from a fresh position set up from the FEN; one line per root move.
std::uint64_t perft_from_fen(std::string_view fen, int depth, bool chess960, const PerftLineListener& line,
                             const std::atomic<bool>* stop = nullptr);

// Depth 1 or less: every legal move counts 1 (no move is made). None: 0, no line.
std::uint64_t perft_root(Position& pos, int depth, const PerftLineListener& line,
                         const std::atomic<bool>* stop = nullptr);

// Depth of at least 2; at depth 2 the replies are counted, not made.
std::uint64_t perft_count(Position& pos, int depth, const std::atomic<bool>* stop = nullptr);

}  // namespace kelno
