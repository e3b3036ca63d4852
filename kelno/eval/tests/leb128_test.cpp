/*
 * Tests the signed LEB128 block format, where a 17-byte marker and a 32-bit byte count precede the
 * packed values. Some tests write arrays with write_leb128 and inspect the bytes or read them
 * back; others assemble a block by hand, so that read_leb128 meets bad lengths and awkward
 * positions. A refusal shows as a false return.
 */
#include "kelno/eval/leb128.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "kelno/eval/little_endian.h"
#include "kelno/eval/tests/random_network.h"

namespace Kelno::Eval::NNUE {
namespace {

// Uses EXPECT_TRUE because ASSERT_TRUE needs a function returning void. A block shorter than 21
// bytes makes substr throw, which fails the calling test.
std::string encode_one(std::int32_t v) {
    std::ostringstream out;
    const std::int32_t values[1] = {v};
    EXPECT_TRUE(write_leb128(out, std::span<const std::int32_t>(values)));
    return out.str().substr(21);  // after the marker and the byte count
}

// Bit 6 of the last byte is the sign. 63 fits in 0x3F, but 64 alone would be 0x40, which means
// -64, so it needs 0xC0 0x00. For 300 the low seven bits are 0x2C, sent as 0xAC with the
// continuation bit, and 300 >> 7 = 2 follows.
TEST(Leb128, MinimalSignedEncodings) {
    const struct {
        std::int32_t value;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {0, {0x00}},   {-1, {0x7F}},        {63, {0x3F}},        {64, {0xC0, 0x00}},
        {-64, {0x40}}, {-65, {0xBF, 0x7F}}, {300, {0xAC, 0x02}}, {-32768, {0x80, 0x80, 0x7E}},
    };
    for (const auto& c : cases) {
        const std::string got = encode_one(c.value);
        EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.end()), c.bytes) << c.value;
        EXPECT_EQ(leb128_encoded_size(c.value), c.bytes.size()) << c.value;
    }
}

TEST(Leb128, BlockHeaderCarriesMarkerAndByteCount) {
    std::ostringstream out;
    const std::int16_t values[] = {0, 64, -65, 300};
    ASSERT_TRUE(write_leb128(out, std::span<const std::int16_t>(values)));
    const std::string bytes = out.str();
    // One byte for 0 and two each for 64, -65 and 300 make the 7 value bytes.
    ASSERT_EQ(bytes.size(), 17u + 4u + 7u);
    EXPECT_EQ(bytes.substr(0, 17), "COMPRESSED_LEB128");
    std::istringstream count_in(bytes.substr(17, 4));
    std::uint32_t count = 0;
    ASSERT_TRUE(read_u32(count_in, count));
    EXPECT_EQ(count, 7u);
}

TEST(Leb128, RoundTripKeepsEveryValueOfBothWidths) {
    Testing::Random random(7);
    std::vector<std::int16_t> small(20000);
    std::vector<std::int32_t> wide(20000);
    for (auto& v : small) v = static_cast<std::int16_t>(random.next());
    for (auto& v : wide) v = static_cast<std::int32_t>(random.next() >> random.range(0, 40));
    small[0] = -32768;
    small[1] = 32767;
    wide[0] = INT32_MIN;
    wide[1] = INT32_MAX;

    std::stringstream stream;
    // Both blocks share one stream, so the second read works only if the first stops exactly at
    // the end of its own block.
    ASSERT_TRUE(write_leb128(stream, std::span<const std::int16_t>(small)));
    ASSERT_TRUE(write_leb128(stream, std::span<const std::int32_t>(wide)));
    std::vector<std::int16_t> small_back(small.size());
    std::vector<std::int32_t> wide_back(wide.size());
    ASSERT_TRUE(read_leb128(stream, std::span<std::int16_t>(small_back)));
    ASSERT_TRUE(read_leb128(stream, std::span<std::int32_t>(wide_back)));
    EXPECT_EQ(small_back, small);
    EXPECT_EQ(wide_back, wide);
}

TEST(Leb128, OneBlockFillsTwoArraysInOrder) {
    const std::int32_t first[] = {1, -2, 3};
    const std::int32_t second[] = {-400, 500};
    std::stringstream stream;
    ASSERT_TRUE(
        write_leb128(stream, std::span<const std::int32_t>(first), std::span<const std::int32_t>(second)));
    std::int32_t all[5] = {};
    // Reading consumes the stream, so a copy lets the same block be read once as five values and
    // once as three plus two.
    std::stringstream copy(stream.str());
    ASSERT_TRUE(read_leb128(copy, std::span<std::int32_t>(all)));
    EXPECT_EQ(std::vector<std::int32_t>(all, all + 5), (std::vector<std::int32_t>{1, -2, 3, -400, 500}));
    std::int32_t a[3] = {}, b[2] = {};
    ASSERT_TRUE(read_leb128(stream, std::span<std::int32_t>(a), std::span<std::int32_t>(b)));
    EXPECT_EQ(b[1], 500);
}

TEST(Leb128, ValuesRunningPastTheByteCountAreRefused) {
    // Three values declared, but the byte count covers only two bytes.
    std::ostringstream out;
    out.write("COMPRESSED_LEB128", 17);
    write_u32(out, 2);
    // The third byte is present in the stream, so the refusal has to come from the count of 2 and
    // not from reaching the end of the input.
    out.write("\x01\x02\x03", 3);
    std::istringstream in(out.str());
    std::int16_t values[3];
    EXPECT_FALSE(read_leb128(in, std::span<std::int16_t>(values)));
}

TEST(Leb128, EndlessContinuationBytesAreRefused) {
    std::ostringstream out;
    out.write("COMPRESSED_LEB128", 17);
    write_u32(out, 64);
    out << std::string(64, '\x80');
    std::istringstream in(out.str());
    std::int32_t value[1];
    EXPECT_FALSE(read_leb128(in, std::span<std::int32_t>(value)));
}

// One encoding placed after `offset` zero bytes and followed by twelve more, so that it is read
// from the middle of the read buffer, across the 8,192-byte edge of its first fill, or from a
// buffer holding nothing beyond it.
struct PlacedEncoding {
    const char* what;
    std::string bytes;
    bool accepted;
    std::int32_t value;
};

TEST(Leb128, EncodingsDecodeAlikeWhereverTheyFallInTheReadBuffer) {
    // In the five-byte case, four payloads of seven ones fill bits 0 to 27 and 0x0F fills bits 28
    // to 31, giving -1 although the sign bit of the last byte is clear. Encodings with a zero byte
    // are built with explicit lengths, since a plain literal would end there.
    const PlacedEncoding cases[] = {
        {"one byte, negative", "\x7f", true, -1},
        {"two bytes, positive", "\xff\x3f", true, 8191},
        {"two bytes, negative", "\x80\x40", true, -8192},
        {"three bytes, positive", std::string("\x80\x80\x01", 3), true, 16384},
        {"three bytes, negative", std::string("\x80\x80\x40", 3), true, -1048576},
        {"four bytes", std::string("\x80\x80\x80\x01", 4), true, 2097152},
        {"five bytes, all ones", "\xff\xff\xff\xff\x0f", true, -1},
        {"ten bytes, the longest accepted", std::string(9, '\x80') + std::string(1, '\0'), true, 0},
        {"eleven bytes", std::string(10, '\x80') + std::string(1, '\0'), false, 0},
    };
    const std::size_t kTrailing = 12;
    // The first fill holds body bytes 0 to 8191. At offset 8183 the ten-byte case takes bytes 8183
    // to 8192, so just its last byte falls beyond the edge.
    for (const PlacedEncoding& c : cases)
        for (std::size_t offset : {0u, 5u, 8180u, 8183u, 8186u, 8190u, 8191u, 8192u}) {
            const std::string body = std::string(offset, '\0') + c.bytes + std::string(kTrailing, '\0');
            std::ostringstream out;
            out.write("COMPRESSED_LEB128", 17);
            write_u32(out, static_cast<std::uint32_t>(body.size()));
            out << body;
            std::istringstream in(out.str());
            // Each zero byte decodes to one zero value. The prefill of 7 is expected nowhere, so
            // an entry left unwritten shows up.
            std::vector<std::int32_t> values(offset + 1 + kTrailing, 7);
            const bool ok = read_leb128(in, std::span<std::int32_t>(values));
            EXPECT_EQ(ok, c.accepted) << c.what << " at " << offset;
            if (ok && c.accepted) {
                EXPECT_EQ(values[offset], c.value) << c.what << " at " << offset;
                // Taking too few or too many bytes for the encoding would disturb the values after
                // it.
                EXPECT_EQ(values[offset + 1], 0) << c.what << " at " << offset;
                if (offset > 0) {
                    EXPECT_EQ(values[offset - 1], 0) << c.what << " at " << offset;
                }
            }
            // Alone in its block, with nothing buffered after it.
            std::ostringstream alone;
            alone.write("COMPRESSED_LEB128", 17);
            write_u32(alone, static_cast<std::uint32_t>(c.bytes.size()));
            alone << c.bytes;
            std::istringstream alone_in(alone.str());
            std::int32_t single[1] = {7};
            EXPECT_EQ(read_leb128(alone_in, std::span<std::int32_t>(single)), c.accepted) << c.what;
            if (c.accepted) {
                EXPECT_EQ(single[0], c.value) << c.what;
            }
        }
}

TEST(Leb128, StreamCutInsideTheBlockIsRefused) {
    std::ostringstream out;
    const std::int16_t values[] = {1000, 2000, 3000};
    ASSERT_TRUE(write_leb128(out, std::span<const std::int16_t>(values)));
    const std::string bytes = out.str();
    // Each value takes two bytes, so the block has 27. The cuts include 21, a bare header, and 23
    // and 25, which fall cleanly between values.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        std::istringstream in(bytes.substr(0, cut));
        std::int16_t back[3];
        EXPECT_FALSE(read_leb128(in, std::span<std::int16_t>(back))) << cut;
    }
}

}  // namespace
}  // namespace Kelno::Eval::NNUE
