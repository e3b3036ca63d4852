/*
 * Turns a model section, or the material model when there is none, into the byte stream of one
 * network file. write_network_file() opens a temporary file and hands it to write_network(), which
 * sends the header, the feature transformer, the PSQT block and the layer stacks through a
 * NetworkWriter in the order of the format. Expanded weights are not kept in memory: small
 * functions compute them from the shared or factor rows as the writer asks for them. The public
 * expanded_* functions share that arithmetic, so what they report is what gets written.
 */
#include "tools/netgen/network_expansion.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "tools/netgen/material_model.h"
#include "tools/netgen/network_writer.h"
#include "tools/netgen/threat_numbering.h"

namespace Kelno::NetGen {

namespace {

constexpr std::uint32_t kVersion = 0x7AF32F20u;
constexpr std::uint32_t kPieceSquareFeatures = 22528;
constexpr std::uint32_t kBuckets = 8;
// Kind 10 times 64 squares. Rows 640 to 703 serve both kings, so the own king is told apart by its
// square alone.
constexpr std::uint32_t kOwnKingKind = 640;  // first row of the kings' kind within a bucket

std::string description_of(const Shape& shape, const ModelSection* section, const std::string& model) {
    if (section == nullptr)
        return std::string("Kelno ") + shape.network_name +
               " network made by kelno_netgen: material and piece-square values per bucket in the PSQT "
               "weights, every other weight zero.";
    std::string d =
        std::string("Kelno ") + shape.network_name + " network made by kelno_netgen from a trained model";
    if (!model.empty()) d += ": " + model;
    // A long model description loses its end here; the header's length field is taken from the
    // string after the cut.
    return d.size() <= 256 ? d : d.substr(0, 256);
}

void write_stack(NetworkWriter& w, const Shape& shape, const ModelStack* st) {
    w.u32(shape.layer_stack_hash);
    if (st == nullptr) {
        // Must match the byte count of the branch below, four bytes per bias and one per weight.
        // For width 128 that is 64 + 2048 + 128 + 1024 + 4 + 32 = 3300.
        w.zeros(4 * 16 + 16 * shape.width + 4 * 32 + 32 * 32 + 4 + 32);
        return;
    }
    for (std::int32_t b : st->b1) w.u32(static_cast<std::uint32_t>(b));
    w.bytes(st->w1.data(), st->w1.size());
    for (std::int32_t b : st->b2) w.u32(static_cast<std::uint32_t>(b));
    w.bytes(st->w2.data(), st->w2.size());
    w.u32(static_cast<std::uint32_t>(st->b3));
    w.bytes(st->w3.data(), st->w3.size());
}

// The threat weights of one feature, each clipped to 8 bits; returns how many were clipped.
std::uint32_t expand_threat_row(const ModelSection& s, const ThreatFeatureRows& rows, std::int8_t* out) {
    // An index that no position activates still takes up a row in the file, so it is zeroed rather
    // than left out.
    if (rows.pair == kNoThreatRow) {
        std::fill(out, out + s.width, std::int8_t{0});
        return 0;
    }
    const std::int16_t* pair = s.threat_rows.data() + std::size_t{rows.pair} * s.width;
    const std::int16_t* attacker = s.threat_rows.data() + std::size_t{rows.attacker} * s.width;
    const std::int16_t* target = s.threat_rows.data() + std::size_t{rows.target} * s.width;
    std::uint32_t clipped = 0;
    for (std::uint32_t c = 0; c < s.width; ++c) {
        // The 16-bit factors are added as int, so the sum cannot wrap before the clamp. 100 + 40 +
        // 10 gives 150, which is stored as 127 and counted as one clipped weight.
        const int v = pair[c] + attacker[c] + target[c];
        const int kept = std::clamp(v, -128, 127);
        clipped += kept != v;
        out[c] = static_cast<std::int8_t>(kept);
    }
    return clipped;
}

}  // namespace

// Unlike the weights, the sum is not clipped to 8 bits, because the PSQT block takes 32-bit
// values. The feature must be below kThreatFeatures, since it indexes the table before anything is
// tested.
std::int32_t expanded_threat_psqt(const ModelSection& s, std::uint32_t feature, std::uint32_t bucket) {
    const ThreatFeatureRows& rows = threat_feature_rows()[feature];
    if (!s.has_threats() || rows.pair == kNoThreatRow) return 0;
    return s.threat_psqt[std::size_t{rows.pair} * kBuckets + bucket] +
           s.threat_psqt[std::size_t{rows.attacker} * kBuckets + bucket] +
           s.threat_psqt[std::size_t{rows.target} * kBuckets + bucket];
}

std::int8_t expanded_threat_weight(const ModelSection& s, std::uint32_t feature, std::uint32_t column) {
    if (!s.has_threats()) return 0;
    // Expands a whole row to return one column, so the clipping is the one used for the file.
    // Loops over many columns do better with one reused buffer, as in threat_expansion().
    std::vector<std::int8_t> row(s.width);
    expand_threat_row(s, threat_feature_rows()[feature], row.data());
    return row[column];
}

ThreatExpansion threat_expansion(const ModelSection& s) {
    ThreatExpansion e;
    if (!s.has_threats()) return e;
    std::vector<std::int8_t> row(s.width);
    for (const ThreatFeatureRows& rows : threat_feature_rows()) {
        // Counting the rows of unused indices would raise the total and make the clipped share
        // look smaller.
        if (rows.pair == kNoThreatRow) continue;
        e.weights += s.width;
        e.clipped += expand_threat_row(s, rows, row.data());
    }
    return e;
}

std::vector<std::int32_t> material_psqt() {
    std::vector<std::int32_t> values;
    values.reserve(kPieceSquareFeatures * kBuckets);
    for (std::uint32_t index = 0; index < kPieceSquareFeatures; ++index) {
        // Index 1350 splits into king bucket 1, kind 10 and square 6. That bucket's own king
        // stands on 62, so this is the other side's king.
        const int king_bucket = static_cast<int>(index / 704);
        const int kind = static_cast<int>(index % 704) / 64;  // 0..10
        const int square = static_cast<int>(index % 64);      // in the viewing side's frame
        // The bucket fixes the own king's row and folded file; the frame puts it on files e-h.
        const int own_king = king_square_of_bucket(king_bucket);
        bool own;
        int type;
        if (kind == 10) {  // both kings share one kind: the own king stands on its known square
            own = square == own_king;
            type = King;
        } else {
            // Kinds 0 to 9 alternate between the own and the other side's piece, two per type:
            // kind 3 is the other side's type 2.
            own = kind % 2 == 0;
            type = kind / 2 + 1;
        }
        for (std::uint32_t bucket = 0; bucket < kBuckets; ++bucket)
            values.push_back(feature_weight(own, type, square, own_king, static_cast<int>(bucket)));
    }
    return values;
}

// Returned in 32 bits because two 16-bit rows can add up to more than 16 bits hold;
// write_network() tests the range.
std::int32_t expanded_weight(const ModelSection& s, std::uint32_t feature, std::uint32_t column) {
    const std::uint32_t bucket = feature / 704;
    const std::uint32_t row = feature % 704;
    std::int32_t v = s.shared[std::size_t{row} * s.width + column];
    // The king row applies to one square per bucket. Feature 703 is bucket 0, row 640 + 63, and
    // gets shared row 704 added; feature 22468 is bucket 31, row 640 + 4, and gets row 735.
    if (row == kOwnKingKind + static_cast<std::uint32_t>(king_square_of_bucket(static_cast<int>(bucket))))
        v += s.shared[std::size_t{704 + bucket} * s.width + column];
    return v;
}

bool write_network(std::ostream& out, const Shape& shape, const ModelSection* section,
                   const std::string& model_description, std::string* error) {
    // Both shape checks run before the first byte goes out. The loops below index the section by
    // the shape's width and rely on them.
    if (section != nullptr && section->has_threats() && !shape.threats) {
        *error = std::string("the model's section of width ") + std::to_string(section->width) +
                 " has threat factors, but the " + shape.network_name + " network has no threat features";
        return false;
    }
    if (section != nullptr && section->width != shape.width) {
        *error = std::string("the model's section of width ") + std::to_string(section->width) +
                 " cannot make the " + shape.network_name + " network (width " + std::to_string(shape.width) +
                 ")";
        return false;
    }
    NetworkWriter w(out);
    const std::string description = description_of(shape, section, model_description);
    w.u32(kVersion);
    w.u32(shape.network_hash);
    w.u32(static_cast<std::uint32_t>(description.size()));
    w.text(description);
    w.u32(shape.transformer_hash);
    if (section == nullptr) {
        w.zero_leb128_block(shape.width);                                          // biases
        if (shape.threats) w.zeros(std::uint64_t{kThreatFeatures} * shape.width);  // threat weights
        w.zero_leb128_block(kPieceSquareFeatures * shape.width);                   // weights
    } else {
        w.leb128_block(shape.width, [&](std::size_t i) { return std::int32_t{section->biases[i]}; });
        if (shape.threats && section->has_threats()) {
            std::vector<std::int8_t> row(shape.width);
            // Follows the index order and includes the unused indices, so that the n-th row of the
            // stream belongs to feature n.
            for (const ThreatFeatureRows& rows : threat_feature_rows()) {
                expand_threat_row(*section, rows, row.data());
                w.bytes(row.data(), row.size());
            }
        } else if (shape.threats) {
            w.zeros(std::uint64_t{kThreatFeatures} * shape.width);
        }
        // Every expanded value must fit the file's 16 bits.
        for (std::uint32_t f = 0; f < kPieceSquareFeatures; ++f)
            for (std::uint32_t c = 0; c < shape.width; ++c) {
                // The header, biases and threat weights have already been sent, so a failure here
                // leaves a partial stream for the caller to discard. Rows of 20000 and 20000 would
                // make 40000 and be refused.
                const std::int32_t v = expanded_weight(*section, f, c);
                if (v < -32768 || v > 32767) {
                    *error = std::string("the ") + shape.network_name + " network's feature " +
                             std::to_string(f) + " column " + std::to_string(c) + " expands to " +
                             std::to_string(v) + ", outside 16 bits";
                    return false;
                }
            }
        // leb128_block() asks for each value twice, first to measure and then to write, so the
        // function must give the same answer both times.
        w.leb128_block(std::size_t{kPieceSquareFeatures} * shape.width, [&](std::size_t i) {
            return expanded_weight(*section, static_cast<std::uint32_t>(i / shape.width),
                                   static_cast<std::uint32_t>(i % shape.width));
        });
    }
    const std::vector<std::int32_t> material =
        section == nullptr ? material_psqt() : std::vector<std::int32_t>{};
    // Both arms are const lvalues, so the reference binds to the section's own vector without a
    // copy.
    const std::vector<std::int32_t>& psqt = section == nullptr ? material : section->psqt;
    // The big network's PSQT block holds the threat PSQT weights (zero without threat factors)
    // and then the piece-square ones.
    const std::size_t threat_values = shape.threats ? std::size_t{kThreatFeatures} * kBuckets : 0;
    const bool threat_factors = section != nullptr && section->has_threats();
    w.leb128_block(threat_values + psqt.size(), [&](std::size_t i) {
        // In the big network the first 79856 x 8 = 638848 values belong to the threats, with the 8
        // buckets of a feature side by side.
        if (i >= threat_values) return psqt[i - threat_values];
        return threat_factors ? expanded_threat_psqt(*section, static_cast<std::uint32_t>(i / kBuckets),
                                                     static_cast<std::uint32_t>(i % kBuckets))
                              : 0;
    });
    for (int stack = 0; stack < 8; ++stack)
        write_stack(w, shape, section ? &section->stacks[stack] : nullptr);
    // Flushing before the test brings out write errors of buffered bytes, such as a full disk,
    // while they can still be reported.
    out.flush();
    if (!w.ok()) {
        *error = "cannot write the stream";
        return false;
    }
    return true;
}

bool write_network_file(const std::filesystem::path& folder, const Shape& shape, const ModelSection* section,
                        const std::string& model_description, std::string* error) {
    const std::filesystem::path target = folder / shape.file_name;
    std::filesystem::path temporary = target;
    temporary += ".part";
    {
        // The stream lives in its own block so that the file is closed before the rename; Windows
        // may refuse to rename an open file.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file) {
            *error = "cannot create " + temporary.string();
            return false;
        }
        if (!write_network(file, shape, section, model_description, error)) {
            *error = temporary.string() + ": " + *error;
            // Closed by hand so that the removal below does not meet an open file. The removal's
            // own error is dropped, which keeps the cause already in *error.
            file.close();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        *error = "cannot rename to " + target.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace Kelno::NetGen
