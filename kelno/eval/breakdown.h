// The text report of how the networks judge a position: a board of what each piece is worth
// to the big network, the big network's terms under each bucket, and the network and final
// evaluations in pawns from White's side.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "kelno/eval/accumulators.h"
#include "kelno/eval/network.h"
#include "kelno/search/position.h"

namespace Kelno::Eval::NNUE {

// `pos` is the caller's copy; pieces are taken off and put back, and it is left as given.
std::string evaluation_breakdown_text(kelno::Position& pos, const Networks& networks);
std::string network_trace_text(kelno::Position& pos, const Networks& networks,
                               AccumulatorRefreshCache& cache);

// '-', '+' or ' ' by the sign of v, then |centipawns| / 100 in fixed notation, two decimals,
// right-aligned in six characters.
void write_signed_pawns(std::int32_t value, std::ostream& out, const kelno::Position& pos);

// The four value characters of a board cell for c centipawns (c >= 0).
std::string piece_value_characters(std::int32_t centipawns);

}  // namespace Kelno::Eval::NNUE
