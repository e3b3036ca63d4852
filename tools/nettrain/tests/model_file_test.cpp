// The compact model file: written and read back unchanged; a file for another architecture,
// or a damaged one, refused with a message that says what does not match; the networks
// expanded from it pass the engine's network check and load by their names.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "kelno/eval/network.h"
#include "platform/process.h"
#include "tools/netgen/model_file.h"
#include "tools/netgen/network_expansion.h"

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

}  // namespace
}  // namespace Kelno::NetGen
