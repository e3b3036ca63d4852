// kelno_netgen: writes the judge engine's two networks into a folder, under their default file
// names. The whole evaluation lies in the piece-square PSQT weights (material_model.h); every
// other parameter is zero, so the layer stacks contribute nothing.
//
// Usage: kelno_netgen <output folder>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "tools/netgen/material_model.h"
#include "tools/netgen/network_writer.h"

namespace Kelno::NetGen {
namespace {

constexpr std::uint32_t kVersion = 0x7AF32F20u;
constexpr std::uint32_t kPieceSquareFeatures = 22528;
constexpr std::uint32_t kThreatFeatures = 79856;
constexpr std::uint32_t kBuckets = 8;

struct Shape {
    const char* file_name;
    std::uint32_t width;
    bool threats;
    std::uint32_t network_hash;
    std::uint32_t transformer_hash;
    std::uint32_t layer_stack_hash;
    const char* description;
};

constexpr Shape kBig = {"nn-5e0a6b3f41c7.nnue",
                        1024,
                        true,
                        0xEC102EF2u,
                        0x8F2344B8u,
                        0x63336A4Au,
                        "Kelno big network made by kelno_netgen: material and piece-square values "
                        "per bucket in the PSQT weights, every other weight zero."};
constexpr Shape kSmall = {"nn-a2d97c10e84b.nnue",
                          128,
                          false,
                          0x1C103C92u,
                          0x7F234DB8u,
                          0x6333712Au,
                          "Kelno small network made by kelno_netgen: material and piece-square "
                          "values per bucket in the PSQT weights, every other weight zero."};

// PSQT weights of all piece-square features, in feature order, 8 buckets each.
std::vector<std::int32_t> piece_square_psqt() {
    std::vector<std::int32_t> values;
    values.reserve(kPieceSquareFeatures * kBuckets);
    for (std::uint32_t index = 0; index < kPieceSquareFeatures; ++index) {
        const int king_bucket = static_cast<int>(index / 704);
        const int kind = static_cast<int>(index % 704) / 64;  // 0..10
        const int square = static_cast<int>(index % 64);      // in the viewing side's frame
        // The bucket fixes the own king's row and folded file; the frame puts it on files e-h.
        const int own_king = (7 - king_bucket / 4) * 8 + (7 - king_bucket % 4);
        bool own;
        int type;
        if (kind == 10) {  // both kings share one kind: the own king stands on its known square
            own = square == own_king;
            type = King;
        } else {
            own = kind % 2 == 0;
            type = kind / 2 + 1;
        }
        for (std::uint32_t bucket = 0; bucket < kBuckets; ++bucket)
            values.push_back(feature_weight(own, type, square, own_king, static_cast<int>(bucket)));
    }
    return values;
}

bool write_network(const std::filesystem::path& folder, const Shape& shape,
                   const std::vector<std::int32_t>& psqt) {
    const std::filesystem::path target = folder / shape.file_name;
    std::filesystem::path temporary = target;
    temporary += ".part";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file) {
            std::fprintf(stderr, "kelno_netgen: cannot create %s\n", temporary.string().c_str());
            return false;
        }
        NetworkWriter w(file);
        const std::string description = shape.description;
        w.u32(kVersion);
        w.u32(shape.network_hash);
        w.u32(static_cast<std::uint32_t>(description.size()));
        w.text(description);
        w.u32(shape.transformer_hash);
        w.zero_leb128_block(shape.width);                                          // biases
        if (shape.threats) w.zeros(std::uint64_t{kThreatFeatures} * shape.width);  // threat weights
        w.zero_leb128_block(kPieceSquareFeatures * shape.width);                   // weights
        if (shape.threats) {
            // One block: the threat PSQT weights (all zero) and then the piece-square ones.
            std::vector<std::int32_t> all(std::size_t{kThreatFeatures} * kBuckets, 0);
            all.insert(all.end(), psqt.begin(), psqt.end());
            w.leb128_block(all);
        } else {
            w.leb128_block(psqt);
        }
        for (int stack = 0; stack < 8; ++stack) {
            w.u32(shape.layer_stack_hash);
            w.zeros(4 * 16 + 16 * shape.width + 4 * 32 + 32 * 32 + 4 + 32);
        }
        file.flush();
        if (!w.ok()) {
            std::fprintf(stderr, "kelno_netgen: cannot write %s\n", temporary.string().c_str());
            return false;
        }
    }
    // Renamed only when complete, so an interrupted build never leaves a half file in place.
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::fprintf(stderr, "kelno_netgen: cannot rename to %s: %s\n", target.string().c_str(),
                     error.message().c_str());
        return false;
    }
    return true;
}

}  // namespace
}  // namespace Kelno::NetGen

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kelno_netgen <output folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "kelno_netgen: cannot create folder %s: %s\n", argv[1], error.message().c_str());
        return 1;
    }
    const std::vector<std::int32_t> psqt = Kelno::NetGen::piece_square_psqt();
    if (!Kelno::NetGen::write_network(folder, Kelno::NetGen::kBig, psqt) ||
        !Kelno::NetGen::write_network(folder, Kelno::NetGen::kSmall, psqt))
        return 1;
    return 0;
}
