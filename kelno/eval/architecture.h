// Shapes, hashes and names of the two network architectures.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kelno::Eval::NNUE {

inline constexpr std::uint32_t kFileVersion = 0x7AF32F20u;

inline constexpr std::uint32_t kPieceSquareFeatureCount = 22528;  // 32 king buckets x 704
inline constexpr std::uint32_t kThreatFeatureCount = 79856;
inline constexpr std::uint32_t kPsqtBuckets = 8;
inline constexpr std::uint32_t kLayerStacks = 8;

// Layer sizes after the feature transformer; identical in both architectures.
inline constexpr std::uint32_t kAffine1Outputs = 16;  // 15 activated + 1 skip output
inline constexpr std::uint32_t kAffine2Inputs = 32;   // 15 squared + 15 clipped + 2 zero
inline constexpr std::uint32_t kAffine2Outputs = 32;
inline constexpr std::uint32_t kAffine3Inputs = 32;

// Which built-in copy a network reads.
enum class BuiltinNetworkKind : std::uint32_t { Big = 0, Small = 1 };

// Compile-time description of one architecture, selected by its accumulator width.
template <std::uint32_t L1>
struct Architecture;

template <>
struct Architecture<1024u> {
    static constexpr std::uint32_t width = 1024;
    static constexpr bool has_threats = true;
    static constexpr std::uint32_t network_hash = 0xEC102EF2u;
    static constexpr std::uint32_t transformer_hash = 0x8F2344B8u;
    static constexpr std::uint32_t layer_stack_hash = 0x63336A4Au;
    static constexpr int clamp_bound = 255;         // M of the feature transform
    static constexpr bool doubled_on_load = false;  // transformer values held doubled
    static constexpr const char* default_name = "nn-5e0a6b3f41c7.nnue";
    static constexpr BuiltinNetworkKind builtin_kind = BuiltinNetworkKind::Big;
    static constexpr std::uint32_t input_features = kPieceSquareFeatureCount + kThreatFeatureCount;
    static constexpr std::uint32_t reported_mib = 125;
};

template <>
struct Architecture<128u> {
    static constexpr std::uint32_t width = 128;
    static constexpr bool has_threats = false;
    static constexpr std::uint32_t network_hash = 0x1C103C92u;
    static constexpr std::uint32_t transformer_hash = 0x7F234DB8u;
    static constexpr std::uint32_t layer_stack_hash = 0x6333712Au;
    static constexpr int clamp_bound = 254;
    static constexpr bool doubled_on_load = true;
    static constexpr const char* default_name = "nn-a2d97c10e84b.nnue";
    static constexpr BuiltinNetworkKind builtin_kind = BuiltinNetworkKind::Small;
    static constexpr std::uint32_t input_features = kPieceSquareFeatureCount;
    static constexpr std::uint32_t reported_mib = 6;
};

inline constexpr std::uint32_t kBigWidth = 1024;
inline constexpr std::uint32_t kSmallWidth = 128;

static_assert(Architecture<1024u>::network_hash ==
              (Architecture<1024u>::transformer_hash ^ Architecture<1024u>::layer_stack_hash));
static_assert(Architecture<128u>::network_hash ==
              (Architecture<128u>::transformer_hash ^ Architecture<128u>::layer_stack_hash));

// Position of the weight of output `o` for input `i` in an input-grouped layer of `outputs`
// outputs: groups of four inputs, and within a group the four weights of each output in turn.
constexpr std::size_t grouped_weight_index(std::size_t o, std::size_t i, std::size_t outputs) {
    return ((i / 4) * outputs + o) * 4 + (i % 4);
}

}  // namespace Kelno::Eval::NNUE
