// The compact trained model from which the generator expands both networks. It holds, per
// network, the quantised values in the network file's integer types: the feature-transformer
// biases, the 736 shared rows of the feature transformer (704 piece-square rows that every
// king bucket shares, then one row per king bucket added to the own king's feature), the PSQT
// weights of every piece-square feature, and the eight layer stacks; the big network's section
// may also hold the factors of its threat features (threat_numbering.h), which the generator
// sums into the network file's threat weights and threat PSQT weights. A network without a
// section is generated from the material model; one without threat factors gets zero threat
// weights.
//
//   "KELNOMDL", u32 version (1 or 2), u32 description length, description, u32 section count,
//   per section: u32 width, u32 shared rows (736), u32 piece-square features (22528),
//     u32 PSQT buckets (8), u32 layer stacks (8), u32 affine_1 outputs (16),
//     u32 affine_2 outputs (32), then i16 biases[width], i16 shared rows[736][width],
//     i32 psqt[22528][8], and per stack: i32 b1[16], i8 w1[16][width] (output-major),
//     i32 b2[32], i8 w2[32][32], i32 b3, i8 w3[32];
//     version 2 only, after the stacks: u32 threat part, 0 for none or "KTHR", then
//       u32 length of the threat body, the body: u32 width, u32 factor rows (1680),
//       u32 PSQT buckets (8), i16 rows[1680][width], i32 psqt[1680][8];
//       then u32 check value of the body (FNV-1a), so a damaged or cut threat part is found
//       where it lies;
//   u32 check value: FNV-1a over every byte before it. All fields little-endian.
// A model without threat factors is written as version 1, byte for byte as before.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Kelno::NetGen {

inline constexpr std::uint32_t kSharedRows = 736;  // 704 piece-square rows + 32 king rows
inline constexpr std::uint32_t kKingRows = 32;
inline constexpr std::uint32_t kModelPieceSquareFeatures = 22528;
inline constexpr std::uint32_t kModelBuckets = 8;
inline constexpr std::uint32_t kModelStacks = 8;
inline constexpr std::uint32_t kModelL1Outputs = 16;
inline constexpr std::uint32_t kModelL2Outputs = 32;
inline constexpr std::uint32_t kModelL2Inputs = 32;

struct ModelStack {
    std::array<std::int32_t, 16> b1{};
    std::vector<std::int8_t> w1;  // 16 x width, output-major
    std::array<std::int32_t, 32> b2{};
    std::array<std::int8_t, 32 * 32> w2{};
    std::int32_t b3 = 0;
    std::array<std::int8_t, 32> w3{};
};

struct ModelSection {
    std::uint32_t width = 0;
    std::vector<std::int16_t> biases;  // width
    std::vector<std::int16_t> shared;  // 736 x width
    std::vector<std::int32_t> psqt;    // 22528 x 8
    std::array<ModelStack, 8> stacks;
    // Threat factors (big network only): empty, or kThreatFactorRows x width values at the
    // transformer's scale and kThreatFactorRows x 8 PSQT values.
    std::vector<std::int16_t> threat_rows;
    std::vector<std::int32_t> threat_psqt;

    bool has_threats() const { return !threat_rows.empty(); }
    void add_zero_threats();

    // A section of the given width with every value zero.
    static ModelSection zero(std::uint32_t width);
};

struct CompactModel {
    std::string description;
    std::vector<ModelSection> sections;

    const ModelSection* section(std::uint32_t width) const {
        for (const ModelSection& s : sections)
            if (s.width == width) return &s;
        return nullptr;
    }
};

// Reads a model file. Fails with a message naming the file and what does not match: a wrong
// marker or version, a section whose shape is not this architecture's, a cut or damaged file
// (with the offset of a damaged or cut threat part).
bool read_model(const std::string& path, CompactModel* model, std::string* error);
bool read_model_bytes(const std::vector<std::uint8_t>& bytes, const std::string& name, CompactModel* model,
                      std::string* error);

std::vector<std::uint8_t> model_bytes(const CompactModel& model);
bool write_model(const std::string& path, const CompactModel& model, std::string* error);

// The own king's square in a perspective's frame (files e-h) for a king bucket 0..31.
constexpr int king_square_of_bucket(int bucket) { return (7 - bucket / 4) * 8 + (7 - bucket % 4); }

}  // namespace Kelno::NetGen
