// Writing the two network files: from the material model, or expanded from a section of a
// compact trained model (every king bucket's rows built from the shared rows).
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tools/netgen/model_file.h"

namespace Kelno::NetGen {

struct Shape {
    const char* file_name;
    std::uint32_t width;
    bool threats;
    std::uint32_t network_hash;
    std::uint32_t transformer_hash;
    std::uint32_t layer_stack_hash;
    const char* network_name;  // "big" or "small", for descriptions and messages
};

inline constexpr Shape kBig = {
    "nn-5e0a6b3f41c7.nnue", 1024, true, 0xEC102EF2u, 0x8F2344B8u, 0x63336A4Au, "big"};
inline constexpr Shape kSmall = {
    "nn-a2d97c10e84b.nnue", 128, false, 0x1C103C92u, 0x7F234DB8u, 0x6333712Au, "small"};

// The PSQT weights of all piece-square features under the material model, 8 buckets each.
std::vector<std::int32_t> material_psqt();

// The feature-transformer weight of a real piece-square feature, expanded from the shared rows.
std::int32_t expanded_weight(const ModelSection& section, std::uint32_t feature, std::uint32_t column);

// The threat weight of a threat feature (the sum of its three factor rows, clipped to 8 bits)
// and its threat PSQT weight; zero for a section without threat factors.
std::int8_t expanded_threat_weight(const ModelSection& section, std::uint32_t feature, std::uint32_t column);
std::int32_t expanded_threat_psqt(const ModelSection& section, std::uint32_t feature, std::uint32_t bucket);

// How many of a section's expanded threat weights (of features a position can activate) are
// clipped to 8 bits.
struct ThreatExpansion {
    std::uint64_t weights = 0;
    std::uint64_t clipped = 0;
};
ThreatExpansion threat_expansion(const ModelSection& section);

// Writes one network to a stream: the model's section when given, else the material model.
// Fails when an expanded piece-square value leaves its integer type (threat weights are
// clipped to theirs), and for threat factors in a network without threat features.
bool write_network(std::ostream& out, const Shape& shape, const ModelSection* section,
                   const std::string& model_description, std::string* error);

// Writes the network under its default name in `folder`, through a temporary file renamed
// when complete, so an interrupted build never leaves a half file in place.
bool write_network_file(const std::filesystem::path& folder, const Shape& shape, const ModelSection* section,
                        const std::string& model_description, std::string* error);

}  // namespace Kelno::NetGen
