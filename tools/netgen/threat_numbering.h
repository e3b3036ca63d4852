// The numbering of the big network's threat features (one per attacking piece on its square
// and attacked piece on its square, empty-board attack sets numbering the pairs), and the
// factors a threat feature's weights are expanded from. Written from the feature definition,
// independently of the engine's code: the tests compare the two.
//
// Everything here is in a perspective's frame: piece codes seen by the perspective (own pieces
// 1-6, the other side's 9-14) and squares oriented as the threat index orients them (ranks
// mirrored for Black, files mirrored so that the own king stands on files a-d).
//
// Factors: each threat feature's row (and its PSQT row) is the sum of three factor rows,
//   pair row      (attacker kind, attacked kind)   rows 0..143
//   attacker row  (attacker kind, from square)     rows 144..911
//   target row    (attacked kind, to square)       rows 912..1679
// where a kind is 0-5 for the perspective's own pawn..king and 6-11 for the other side's.
#pragma once

#include <cstdint>
#include <vector>

namespace Kelno::NetGen {

inline constexpr std::uint32_t kThreatFeatures = 79856;
inline constexpr std::uint32_t kThreatKinds = 12;
inline constexpr std::uint32_t kThreatPairRows = kThreatKinds * kThreatKinds;
inline constexpr std::uint32_t kThreatAttackerRowsAt = kThreatPairRows;
inline constexpr std::uint32_t kThreatTargetRowsAt = kThreatAttackerRowsAt + kThreatKinds * 64;
inline constexpr std::uint32_t kThreatFactorRows = kThreatTargetRowsAt + kThreatKinds * 64;  // 1680
inline constexpr std::uint16_t kNoThreatRow = 0xFFFF;

// Kind 0..11 of a piece code seen by the perspective (1-6, 9-14).
constexpr std::uint32_t threat_kind(std::uint32_t code) { return (code & 7) - 1 + 6 * (code >> 3); }

constexpr std::uint32_t threat_pair_row(std::uint32_t attacker, std::uint32_t attacked) {
    return threat_kind(attacker) * kThreatKinds + threat_kind(attacked);
}
constexpr std::uint32_t threat_attacker_row(std::uint32_t attacker, std::uint32_t from) {
    return kThreatAttackerRowsAt + threat_kind(attacker) * 64 + from;
}
constexpr std::uint32_t threat_target_row(std::uint32_t attacked, std::uint32_t to) {
    return kThreatTargetRowsAt + threat_kind(attacked) * 64 + to;
}

// The feature index of attacker code a on square f attacking code v on square t, all seen by
// the perspective; kThreatFeatures or more when the pair is not a feature (a pair that never
// counts, the ignored half of a mutual pair, or t outside a's empty-board set from f).
std::uint32_t threat_index(std::uint32_t a, std::uint32_t f, std::uint32_t v, std::uint32_t t);

// The squares that code c attacks from s on an empty board (a pawn on its first or last rank
// none), in its own frame: code 1 moves towards rank 8, code 9 towards rank 1.
std::uint64_t threat_empty_board_set(std::uint32_t c, std::uint32_t s);

struct ThreatFeatureRows {
    std::uint16_t pair = kNoThreatRow;  // kNoThreatRow: an index no position activates
    std::uint16_t attacker = kNoThreatRow;
    std::uint16_t target = kNoThreatRow;
};

// The three factor rows of every threat feature index (kThreatFeatures entries).
const std::vector<ThreatFeatureRows>& threat_feature_rows();

}  // namespace Kelno::NetGen
