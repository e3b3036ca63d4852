/*
 * Pins down the byte layout of a network file and how strictly it is read. Random networks are
 * serialised to a string, which the tests inspect at fixed offsets, damage or shorten, and then
 * pass to read_parameters on a zeroed network. The layout is a version, a network hash, a
 * description length and text, the transformer hash with its compressed blocks, and then eight
 * layer stacks of fixed size. Offsets near the front depend on the description length, while
 * stacks are located by counting back from the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "kelno/eval/little_endian.h"
#include "kelno/eval/network.h"
#include "kelno/eval/tests/random_network.h"

namespace Kelno::Eval::NNUE {
namespace {

using Testing::make_random_network;
using Testing::make_zero_network;
using Testing::network_bytes;

// The length of 84 fixes later offsets: the text starts at 12, so the transformer hash sits at 12
// + 84 = 96 and the first compressed block at 100.
const std::string kDescription(84, 'd');

template <std::uint32_t L>
bool same_parameters(const Network<L>& a, const Network<L>& b) {
    // Compares raw memory, so any padding bytes inside the two structures must agree as well.
    return std::memcmp(&a.transformer, &b.transformer, sizeof a.transformer) == 0 &&
           std::memcmp(&a.stacks, &b.stacks, sizeof a.stacks) == 0;
}

template <std::uint32_t L>
bool read_bytes(Network<L>& network, const std::string& bytes, std::string& description) {
    std::istringstream in(bytes, std::ios::binary);
    return network.read_parameters(in, description);
}

std::uint32_t u32_at(const std::string& bytes, std::size_t offset) {
    std::istringstream in(bytes.substr(offset, 4));
    std::uint32_t v = 0;
    read_u32(in, v);
    return v;
}

// Stores the low byte first, the order u32_at reads back. The four bytes must already exist,
// because the string is not extended.
void put_u32(std::string& bytes, std::size_t offset, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(v >> (8 * i));
}

class SmallNetworkFormat : public ::testing::Test {
  protected:
    void SetUp() override {
        original = make_random_network<kSmallWidth>(11);
        bytes = network_bytes(*original, kDescription);
        // A fatal failure in SetUp keeps the test body from running on an empty stream.
        ASSERT_FALSE(bytes.empty());
    }
    std::unique_ptr<SmallNetwork> original;
    std::string bytes;
};

TEST_F(SmallNetworkFormat, WriteOfReadReproducesTheStreamByteForByte) {
    auto copy = make_zero_network<kSmallWidth>();
    std::string description;
    ASSERT_TRUE(read_bytes(*copy, bytes, description));
    EXPECT_EQ(description, kDescription);
    EXPECT_TRUE(same_parameters(*original, *copy));
    // Writing the copy again also catches differences that a comparison in memory can't see, such
    // as in the hashes or the value encoding.
    EXPECT_EQ(network_bytes(*copy, description), bytes);
}

TEST_F(SmallNetworkFormat, HeaderFieldsSitAtTheirOffsets) {
    EXPECT_EQ(u32_at(bytes, 0), 0x7AF32F20u);
    EXPECT_EQ(u32_at(bytes, 4), 0x1C103C92u);
    EXPECT_EQ(u32_at(bytes, 8), 84u);
    EXPECT_EQ(bytes.substr(12, 84), kDescription);
    EXPECT_EQ(u32_at(bytes, 96), 0x7F234DB8u);
    EXPECT_EQ(bytes.substr(100, 17), "COMPRESSED_LEB128");
    // The last byte is the last output weight of layer stack 7.
    EXPECT_EQ(static_cast<std::int8_t>(bytes.back()), original->stacks[7].affine_3_weights[31]);
    // The stacks come last and take 3,304 bytes each, so stack 7 starts that far before the end
    // and stack 0 starts 8 x 3,304 before it.
    EXPECT_EQ(u32_at(bytes, bytes.size() - 3304), 0x6333712Au);  // hash of layer stack 7
}

TEST_F(SmallNetworkFormat, LayerWeightsAreOutputMajorInTheFile) {
    // The first affine_1 weights of stack 7 follow its hash and 16 biases.
    const std::size_t stack7 = bytes.size() - 3304;
    // Skips the 4-byte hash and 16 biases of 4 bytes. From here output 5, input 3 is at 5 * 128 +
    // 3 = 643, whereas its place in memory comes from grouped_weight_index, so reading has to
    // reorder the weights.
    const std::size_t weights = stack7 + 4 + 64;
    const auto& stack = original->stacks[7];
    for (std::size_t o : {0u, 5u, 15u})
        for (std::size_t i : {0u, 3u, 4u, 127u})
            EXPECT_EQ(static_cast<std::int8_t>(bytes[weights + o * 128 + i]),
                      stack.affine_1_weights[grouped_weight_index(o, i, 16)]);
}

TEST_F(SmallNetworkFormat, EveryTruncationIsRefused) {
    auto target = make_zero_network<kSmallWidth>();
    // Field boundaries and their neighbours, then a spread of cuts through the blocks.
    std::vector<std::size_t> cuts = {0, 3, 4, 11, 12, 95, 96, 99, 100, 116, 117, 120, 121, 122};
    for (std::size_t k = 1; k < 24; ++k) cuts.push_back(bytes.size() * k / 24);
    for (std::size_t back = 1; back <= 12; ++back) cuts.push_back(bytes.size() - back);
    for (std::size_t cut : cuts) {
        // A failed read must leave the caller's description alone, even when the cut comes long
        // after the description text.
        std::string description = "kept";
        EXPECT_FALSE(read_bytes(*target, bytes.substr(0, cut), description)) << cut;
        EXPECT_EQ(description, "kept");
    }
}

TEST_F(SmallNetworkFormat, WrongIdentityFieldsAndTrailingBytesAreRefused) {
    struct Damage {
        const char* what;
        std::size_t offset;
    };
    const std::size_t stack0 = bytes.size() - 8 * 3304;
    for (const Damage& d :
         {Damage{"version", 0}, Damage{"network hash", 4}, Damage{"transformer hash", 96},
          Damage{"layer stack 0 hash", stack0}, Damage{"layer stack 7 hash", bytes.size() - 3304}}) {
        std::string damaged = bytes;
        // Flips a single bit, in the second byte of the field, so a comparison that skips part of
        // the field would miss it.
        put_u32(damaged, d.offset, u32_at(bytes, d.offset) ^ 0x100u);
        auto target = make_zero_network<kSmallWidth>();
        std::string description;
        EXPECT_FALSE(read_bytes(*target, damaged, description)) << d.what;
    }
    auto target = make_zero_network<kSmallWidth>();
    std::string description;
    EXPECT_FALSE(read_bytes(*target, bytes + '\0', description));
    // The same target takes the undamaged bytes, which shows that the extra byte alone caused the
    // refusal above.
    EXPECT_TRUE(read_bytes(*target, bytes, description));
}

TEST_F(SmallNetworkFormat, OtherMarkerTextIsReadNormally) {
    std::string changed = bytes;
    // The 17 marker bytes are skipped without comparing their text, but their length still counts.
    std::memcpy(&changed[100], "SOMETHING_ELSE_17", 17);
    auto target = make_zero_network<kSmallWidth>();
    std::string description;
    ASSERT_TRUE(read_bytes(*target, changed, description));
    EXPECT_TRUE(same_parameters(*original, *target));
}

TEST_F(SmallNetworkFormat, SmallStreamIsRefusedByTheBigNetworkBeforeAnyParameter) {
    auto big = make_zero_network<kBigWidth>();
    // This value stands out in the zeroed network. The hash at offset 4 differs between the two
    // sizes, 0x1C103C92 against 0xEC102EF2, so the read has to stop before it reaches the biases.
    big->transformer.biases[0] = 1234;
    std::string description;
    EXPECT_FALSE(read_bytes(*big, bytes, description));
    EXPECT_EQ(big->transformer.biases[0], 1234);
}

TEST_F(SmallNetworkFormat, HugeDescriptionLengthFailsWithoutReservingIt) {
    std::string damaged = bytes;
    // Declares 4,294,967,280 characters, far more than the stream holds. An exception from a huge
    // allocation would fail the test too, since a false return is expected.
    put_u32(damaged, 8, 0xFFFFFFF0u);
    auto target = make_zero_network<kSmallWidth>();
    std::string description;
    EXPECT_FALSE(read_bytes(*target, damaged, description));
}

TEST(SmallNetworkTransformerScale, StoredValuesAreHeldDoubledAndWrittenHalved) {
    auto network = make_zero_network<kSmallWidth>();
    network->transformer.biases[0] = -6;
    // Halving rounds toward zero: -7 becomes -3 and is read back as -6. Rounding down would give
    // -4 and then -8. An odd held value therefore does not survive a round trip.
    network->transformer.weights[0][0] = -7;  // held -7 is written as -3
    const std::string bytes = network_bytes(*network, "");
    auto back = make_zero_network<kSmallWidth>();
    std::string description;
    ASSERT_TRUE(read_bytes(*back, bytes, description));
    EXPECT_EQ(back->transformer.biases[0], -6);
    EXPECT_EQ(back->transformer.weights[0][0], -6);
    // Without a description the biases block starts at 16; its first value is -3 (0x7D).
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[16 + 21]), 0x7D);
}

TEST(BigNetworkFormat, RandomNetworkRoundTripsByteForByte) {
    auto original = make_random_network<kBigWidth>(5);
    const std::string bytes = network_bytes(*original, kDescription);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(u32_at(bytes, 4), 0xEC102EF2u);
    EXPECT_EQ(u32_at(bytes, 96), 0x8F2344B8u);
    // A stack takes 17,640 bytes here, 14,336 more than in the small network: 16 outputs with
    // 1,024 - 128 = 896 more one-byte weights each.
    EXPECT_EQ(u32_at(bytes, bytes.size() - 17640), 0x63336A4Au);
    auto copy = make_zero_network<kBigWidth>();
    std::string description;
    ASSERT_TRUE(read_bytes(*copy, bytes, description));
    EXPECT_TRUE(same_parameters(*original, *copy));
    EXPECT_EQ(network_bytes(*copy, description), bytes);
}

// A read notes whether every threat weight is zero (then the evaluation leaves the threat
// accumulators out); a load passes the note on from its staging copy, and a failed load keeps
// it with the parameters. One non-zero weight anywhere in either threat array is enough.
TEST(BigNetworkFormat, ReadNotesWhetherEveryThreatWeightIsZero) {
    auto source = make_random_network<kBigWidth>(7);
    auto& ft = source->transformer;
    EXPECT_FALSE(source->all_threat_weights_zero());
    std::memset(ft.threat_weights, 0, sizeof ft.threat_weights);
    std::memset(ft.threat_psqt_weights, 0, sizeof ft.threat_psqt_weights);

    struct Case {
        const char* name;
        std::int8_t* row_weight;    // set to 1 for the case, when not null
        std::int32_t* psqt_weight;  // set to -1 for the case, when not null
        bool zero;
        bool through_a_load;
    };
    // The pointers refer to the source network itself, so each case must put its weight back to
    // zero before the next one runs.
    const Case cases[] = {
        {"last weight of the last row", &ft.threat_weights[kThreatFeatureCount - 1][kBigWidth - 1], nullptr,
         false, true},
        {"first weight of the first row", &ft.threat_weights[0][0], nullptr, false, false},
        {"one PSQT weight", nullptr, &ft.threat_psqt_weights[kThreatFeatureCount / 2][kPsqtBuckets - 1],
         false, false},
        {"all zero", nullptr, nullptr, true, true},
    };
    auto target = make_zero_network<kBigWidth>();
    for (const Case& c : cases) {
        if (c.row_weight) *c.row_weight = 1;
        if (c.psqt_weight) *c.psqt_weight = -1;
        EXPECT_EQ(source->all_threat_weights_zero(), c.zero) << c.name;
        if (c.through_a_load) {
            std::istringstream in(network_bytes(*source, kDescription), std::ios::binary);
            ASSERT_TRUE(target->load_stream(in).has_value()) << c.name;
            EXPECT_EQ(target->threat_weights_zero, c.zero) << c.name;
        }
        if (c.row_weight) *c.row_weight = 0;
        if (c.psqt_weight) *c.psqt_weight = 0;
    }

    // The failed load below proves something only if the note is true beforehand.
    ASSERT_TRUE(target->threat_weights_zero);  // from the last case
    ft.threat_weights[5][5] = 3;
    const std::string bytes = network_bytes(*source, kDescription);
    // The cut falls in the last layer stack, after the threat weights, so the non-zero weight has
    // already been read when the load fails. Neither it nor its note may reach the target.
    std::istringstream truncated(bytes.substr(0, bytes.size() - 100), std::ios::binary);
    EXPECT_FALSE(target->load_stream(truncated).has_value());
    EXPECT_TRUE(target->threat_weights_zero);
    EXPECT_EQ(target->transformer.threat_weights[5][5], 0);
}

}  // namespace
}  // namespace Kelno::Eval::NNUE
