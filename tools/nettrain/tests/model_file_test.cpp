// The compact model file: written and read back unchanged; a file for another architecture,
// or a damaged one, refused with a message that says what does not match; the networks
// expanded from it pass the engine's network check and load by their names.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "kelno/eval/network.h"
#include "platform/process.h"
#include "tools/netgen/model_file.h"
#include "tools/netgen/network_expansion.h"
#include "tools/netgen/threat_numbering.h"

namespace Kelno::NetGen {
namespace {

std::uint32_t check_value(const std::vector<std::uint8_t>& b, std::size_t size) {
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) h = (h ^ b[i]) * 16777619u;
    return h;
}

// Changes the u32 at `offset` and puts a matching check value at the end.
std::vector<std::uint8_t> with_u32(std::vector<std::uint8_t> b, std::size_t offset, std::uint32_t v) {
    if (b.size() < offset + 8) return b;
    for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
    const std::uint32_t c = check_value(b, b.size() - 4);
    for (int i = 0; i < 4; ++i) b[b.size() - 4 + i] = static_cast<std::uint8_t>(c >> (8 * i));
    return b;
}

CompactModel sample_model() {
    CompactModel m;
    m.description = "sample";
    m.sections.push_back(ModelSection::zero(128));
    ModelSection& s = m.sections.back();
    for (std::size_t i = 0; i < s.shared.size(); ++i) s.shared[i] = static_cast<std::int16_t>(i % 41 - 20);
    for (std::size_t i = 0; i < s.psqt.size(); ++i) s.psqt[i] = static_cast<std::int32_t>(i % 1001) - 500;
    s.stacks[3].w1[7] = -5;
    s.stacks[7].b3 = 1234;
    return m;
}

TEST(ModelFile, RoundTrips) {
    const CompactModel m = sample_model();
    const std::vector<std::uint8_t> bytes = model_bytes(m);
    CompactModel read;
    std::string error;
    ASSERT_TRUE(read_model_bytes(bytes, "sample.model", &read, &error)) << error;
    EXPECT_EQ(read.description, "sample");
    ASSERT_EQ(read.sections.size(), 1u);
    EXPECT_EQ(model_bytes(read), bytes);
    EXPECT_EQ(read.section(128)->stacks[7].b3, 1234);
    EXPECT_EQ(read.section(1024), nullptr);
}

TEST(ModelFile, OtherArchitecturesAndDamageAreRefusedClearly) {
    const std::vector<std::uint8_t> good = model_bytes(sample_model());
    const std::size_t section = 8 + 4 + 4 + 6 + 4;  // marker, version, length, "sample", count
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    std::vector<std::uint8_t> cut = good;
    cut.resize(good.size() - 100);
    std::vector<std::uint8_t> flipped = good;
    flipped[section + 40] ^= 1;
    const Case cases[] = {
        {"width", with_u32(good, section, 256), "width 256, which matches neither network"},
        {"shared rows", with_u32(good, section + 4, 704),
         "small network section has 704 shared rows, the architecture has 736"},
        {"buckets", with_u32(good, section + 12, 16), "16 PSQT buckets, the architecture has 8"},
        {"layer sizes", with_u32(good, section + 24, 16), "16 affine_2 outputs, the architecture has 32"},
        {"version", with_u32(good, 8, 3), "version 3, this generator reads versions 1 and 2"},
        {"cut", cut, "damaged or cut"},
        {"changed byte", flipped, "damaged or cut"},
        {"no model", std::vector<std::uint8_t>(64, 'x'), "not a network model file"},
    };
    for (const Case& c : cases) {
        CompactModel m;
        std::string error;
        EXPECT_FALSE(read_model_bytes(c.bytes, "kelno.model", &m, &error)) << c.name;
        EXPECT_NE(error.find("model file kelno.model: "), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
}

TEST(ModelFile, ExpandedNetworksPassTheCheckAndLoadByName) {
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) /
                                         ("nettrain_expanded_" + std::to_string(platform::process_id()));
    std::filesystem::create_directories(folder);
    CompactModel m = sample_model();
    m.sections.insert(m.sections.begin(), ModelSection::zero(1024));
    std::string error;
    ASSERT_TRUE(write_network_file(folder, kBig, m.section(1024), m.description, &error)) << error;
    ASSERT_TRUE(write_network_file(folder, kSmall, m.section(128), m.description, &error)) << error;
    auto networks = Eval::NNUE::Networks::create();
    std::string big = (folder / kBig.file_name).string();
    std::string small = (folder / kSmall.file_name).string();
    networks->big.load_named("", big);
    networks->small.load_named("", small);
    EXPECT_EQ(networks->big.file_info.current_name.view(), big);
    EXPECT_EQ(networks->small.file_info.current_name.view(), small);
    EXPECT_FALSE(networks->big.check_loaded_text(big, nullptr));
    EXPECT_FALSE(networks->small.check_loaded_text(small, nullptr));
    EXPECT_NE(std::string(networks->small.file_info.description.view()).find("trained model: sample"),
              std::string::npos);
    std::filesystem::remove_all(folder);
}

TEST(ModelFile, AnExpandedValueOutside16BitsIsRefused) {
    ModelSection s = ModelSection::zero(128);
    const int own_king_feature = 640 + king_square_of_bucket(0);  // bucket 0: king on h8
    s.shared[own_king_feature * 128] = 30000;
    s.shared[704 * 128] = 30000;  // the king row of bucket 0 adds to that feature
    std::ostringstream out;
    std::string error;
    EXPECT_FALSE(write_network(out, kSmall, &s, "", &error));
    EXPECT_NE(error.find("expands to 60000, outside 16 bits"), std::string::npos) << error;
}

// A big section with a pattern in its threat factors, then the small section of the sample.
CompactModel threat_model() {
    CompactModel m = sample_model();
    m.sections.insert(m.sections.begin(), ModelSection::zero(1024));
    ModelSection& big = m.sections.front();
    big.add_zero_threats();
    for (std::size_t i = 0; i < big.threat_rows.size(); ++i)
        big.threat_rows[i] = static_cast<std::int16_t>(i % 23) - 11;
    for (std::size_t i = 0; i < big.threat_psqt.size(); ++i)
        big.threat_psqt[i] = static_cast<std::int32_t>(i % 97) - 48;
    return m;
}

// Offset of the big section's threat part when the big section comes first.
std::size_t threat_part_at(const CompactModel& m) {
    const std::size_t w = 1024;
    const std::size_t header = 8 + 4 + 4 + m.description.size() + 4;
    const std::size_t stack = 4 * 16 + 16 * w + 4 * 32 + 32 * 32 + 4 + 32;
    return header + 7 * 4 + 2 * w + 2 * kSharedRows * w + 4 * std::size_t{kModelPieceSquareFeatures} * 8 + 8 * stack;
}

// Puts matching check values on the threat part at `at` and on the file.
std::vector<std::uint8_t> rechecked(std::vector<std::uint8_t> b, std::size_t at) {
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length |= std::uint32_t{b[at + 4 + i]} << (8 * i);
    std::uint32_t h = 2166136261u;
    for (std::size_t i = at + 8; i < at + 8 + length; ++i) h = (h ^ b[i]) * 16777619u;
    for (int i = 0; i < 4; ++i) b[at + 8 + length + i] = static_cast<std::uint8_t>(h >> (8 * i));
    const std::uint32_t c = check_value(b, b.size() - 4);
    for (int i = 0; i < 4; ++i) b[b.size() - 4 + i] = static_cast<std::uint8_t>(c >> (8 * i));
    return b;
}

TEST(ModelFile, ThreatFactorsRoundTripAndModelsWithoutThemStayVersion1) {
    const CompactModel m = threat_model();
    const std::vector<std::uint8_t> bytes = model_bytes(m);
    EXPECT_EQ(bytes[8], 2);
    CompactModel read;
    std::string error;
    ASSERT_TRUE(read_model_bytes(bytes, "threats.model", &read, &error)) << error;
    ASSERT_TRUE(read.section(1024)->has_threats());
    EXPECT_FALSE(read.section(128)->has_threats());
    EXPECT_EQ(read.section(1024)->threat_rows, m.sections[0].threat_rows);
    EXPECT_EQ(read.section(1024)->threat_psqt, m.sections[0].threat_psqt);
    EXPECT_EQ(model_bytes(read), bytes);

    // Without threat factors the model is the version-1 file it always was: the same bytes as
    // a model that never had them, and every field in its old place.
    CompactModel plain = m;
    plain.sections[0].threat_rows.clear();
    plain.sections[0].threat_psqt.clear();
    CompactModel never = sample_model();
    never.sections.insert(never.sections.begin(), ModelSection::zero(1024));
    const std::vector<std::uint8_t> plain_bytes = model_bytes(plain);
    EXPECT_EQ(plain_bytes, model_bytes(never));
    EXPECT_EQ(plain_bytes[8], 1);
    EXPECT_EQ(bytes.size() - plain_bytes.size(),
              (4u + 4 + 12 + 4) + 2 * kThreatFactorRows * 1024 + 4 * kThreatFactorRows * 8 + 4u);
    // (big: marker, length, shape, check value around the factors; small: its "none" field)
    ASSERT_TRUE(read_model_bytes(plain_bytes, "plain.model", &read, &error)) << error;
    EXPECT_FALSE(read.section(1024)->has_threats());
}

TEST(ModelFile, DamagedCutOrMisshapenThreatPartsAreRefused) {
    const CompactModel m = threat_model();
    const std::vector<std::uint8_t> good = model_bytes(m);
    const std::size_t at = threat_part_at(m);
    ASSERT_EQ(good[at], 'K');
    ASSERT_EQ(good[at + 1], 'T');
    const std::string part = "the big network's threat part at offset " + std::to_string(at);
    std::vector<std::uint8_t> cut = good;
    cut.resize(at + 5000);
    std::vector<std::uint8_t> flipped = good;
    flipped[at + 100000] ^= 4;
    CompactModel small_threats = sample_model();
    small_threats.sections[0].threat_rows.assign(std::size_t{kThreatFactorRows} * 128, 0);
    small_threats.sections[0].threat_psqt.assign(std::size_t{kThreatFactorRows} * 8, 0);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string message;
    };
    const Case cases[] = {
        {"cut", cut, part + " is cut short"},
        {"changed byte", flipped, part + " is damaged (its check value differs)"},
        {"rows", rechecked(with_u32(good, at + 12, 1681), at),
         "big network threat part has 1681 threat factor rows, the architecture has 1680"},
        {"buckets", rechecked(with_u32(good, at + 16, 4), at),
         "big network threat part has 4 threat PSQT buckets, the architecture has 8"},
        {"small network", model_bytes(small_threats), "only the big network (width 1024) has threat features"},
    };
    for (const Case& c : cases) {
        CompactModel read;
        std::string error;
        EXPECT_FALSE(read_model_bytes(c.bytes, "kelno.model", &read, &error)) << c.name;
        EXPECT_NE(error.find("model file kelno.model: "), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
}

// The engine reads the generator's threat weights as the sum of the three factor rows of each
// feature, clipped to 8 bits; a section whose factors are all zero gives the network a section
// without them gives, which the engine sees as having no threat weights.
TEST(ModelFile, ThreatWeightsAreTheSumOfTheirFactors) {
    ModelSection s = ModelSection::zero(1024);
    s.add_zero_threats();
    std::ostringstream zero_factors, no_factors;
    std::string error;
    ASSERT_TRUE(write_network(zero_factors, kBig, &s, "m", &error)) << error;
    ModelSection plain = ModelSection::zero(1024);
    ASSERT_TRUE(write_network(no_factors, kBig, &plain, "m", &error)) << error;
    EXPECT_TRUE(zero_factors.str() == no_factors.str());

    // Feature 506, White's view with the king on e1: the own knight on b1 (oriented; g1 on the
    // board) attacks the own pawn on d2 (e2).
    const std::uint32_t pair = threat_pair_row(2, 1), attacker = threat_attacker_row(2, 1),
                        target = threat_target_row(1, 11);
    auto set = [&](std::uint32_t row, std::uint32_t column, int value) {
        s.threat_rows[std::size_t{row} * 1024 + column] = static_cast<std::int16_t>(value);
    };
    const int values[3][3] = {{60, 30, 40}, {-60, -30, -40}, {1, 2, 3}};  // columns 5, 6, 7
    for (int c = 0; c < 3; ++c) {
        set(pair, 5 + c, values[c][0]);
        set(attacker, 5 + c, values[c][1]);
        set(target, 5 + c, values[c][2]);
    }
    s.threat_psqt[pair * 8 + 3] = 1000;
    s.threat_psqt[attacker * 8 + 3] = 200;
    s.threat_psqt[target * 8 + 3] = 30;
    std::ostringstream out;
    ASSERT_TRUE(write_network(out, kBig, &s, "m", &error)) << error;
    auto networks = Eval::NNUE::Networks::create();
    std::istringstream in(out.str());
    std::string description;
    ASSERT_TRUE(networks->big.read_parameters(in, description));
    EXPECT_FALSE(networks->big.threat_weights_zero);
    const auto& t = networks->big.transformer;
    EXPECT_EQ(t.threat_weights[506][5], 127);  // 130 clipped
    EXPECT_EQ(t.threat_weights[506][6], -128);
    EXPECT_EQ(t.threat_weights[506][7], 6);
    EXPECT_EQ(t.threat_psqt_weights[506][3], 1230);
    EXPECT_EQ(t.threat_weights[506][8], 0);
    EXPECT_EQ(expanded_threat_weight(s, 506, 7), 6);
    // The same knight on b1 against an own pawn on a3: pair and attacker rows only.
    const std::uint32_t other = threat_index(2, 1, 1, 16);
    EXPECT_EQ(t.threat_weights[other][5], 90);
    EXPECT_EQ(t.threat_psqt_weights[other][3], 1200);
    // Only the two sums of feature 506 leave 8 bits.
    const ThreatExpansion e = threat_expansion(s);
    EXPECT_EQ(e.clipped, 2u);
    EXPECT_EQ(e.weights % 1024, 0u);
    EXPECT_GT(e.weights, 70000u * 1024);
    EXPECT_LT(e.weights, std::uint64_t{kThreatFeatures} * 1024);
    // The small network has no threat features to take factors.
    ModelSection small = ModelSection::zero(128);
    small.add_zero_threats();
    std::ostringstream refused;
    EXPECT_FALSE(write_network(refused, kSmall, &small, "m", &error));
    EXPECT_NE(error.find("has no threat features"), std::string::npos) << error;
}

}  // namespace
}  // namespace Kelno::NetGen
