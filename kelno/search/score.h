// Search scores: signed 32-bit values seen from the side to move.
#pragma once

#include <cstdint>

namespace kelno {

using Value = std::int32_t;

inline constexpr Value value_none = 32002;  // no value
inline constexpr Value value_infinite = 32001;
inline constexpr Value value_mate = 32000;       // mated at ply p: p - 32,000
inline constexpr Value value_tablebase = 31753;  // tablebase win at ply p: 31,753 - p
inline constexpr Value value_max_eval = 31506;   // static evaluations lie within +-31,506

// The ply limit: no node lies deeper than ply 245; PV arrays hold 247 entries.
inline constexpr int max_ply = 246;
inline constexpr int max_depth = 245;

constexpr bool is_decisive(Value v) { return v > value_max_eval || v < -value_max_eval; }
constexpr bool is_win(Value v) { return v > value_max_eval; }
constexpr bool is_loss(Value v) { return v < -value_max_eval; }

constexpr Value mated_in(int ply) { return ply - value_mate; }
constexpr Value mate_in(int ply) { return value_mate - ply; }

constexpr Value clamp_value(Value v, Value lo, Value hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace kelno
