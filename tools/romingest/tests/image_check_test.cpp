/*
 * Runs the digest, the fact parser, the image check and the source generator on small made-up
 * images, without reading any file. The fixture holds a description and an image that pass
 * together, and its tests either use them as they are or damage chosen bytes or the size. The
 * other image tests build their own descriptions for joined files, word ranges and banks. Messages
 * are matched by fragments, so the wording of those fragments in check_image is part of what is
 * tested.
 */
#include "tools/romingest/image_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brisel::romingest {
namespace {

TEST(IdentityDigest, MatchesPublishedFnv1aWithThePublishedBasis) {
    // Published FNV-1a 64 test vectors (basis 0xcbf29ce484222325).
    const uint64_t basis = 0xcbf29ce484222325ULL;
    const uint8_t a[] = {'a'};
    const uint8_t foobar[] = {'f', 'o', 'o', 'b', 'a', 'r'};
    // With size 0 the loop never runs, so the null pointer is not read and the basis comes back
    // unchanged.
    EXPECT_EQ(identity_digest(basis, nullptr, 0), basis);
    EXPECT_EQ(identity_digest(basis, a, 1), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(identity_digest(basis, foobar, 6), 0x85944171f73967e8ULL);
}

TEST(IdentityDigest, BeforeLastMultiplyStopsAfterTheLastXor) {
    const uint64_t basis = 0x1234;
    const uint8_t bytes[] = {1, 2, 3};
    // h includes the multiplication of the second byte. The two forms therefore differ only in
    // what follows the XOR with the third byte, 3.
    uint64_t h = identity_digest(basis, bytes, 2);
    EXPECT_EQ(identity_digest(basis, bytes, 3, DigestForm::kBeforeLastMultiply), h ^ 3);
    EXPECT_EQ(identity_digest(basis, bytes, 3), (h ^ 3) * kFnvPrime);
}

// A 32 KB image at 0x8000 that satisfies the Victoria's facts.
struct VictoriaLikeImage : ::testing::Test {
    ImageDescription d;
    // The filler 0xEA stands wherever SetUp writes nothing. The parentheses matter: braces would
    // be read as a list of two elements.
    std::vector<uint8_t> rom = std::vector<uint8_t>(32768, 0xEA);
    void SetUp() override {
        d.unit = "victoria";
        d.machine = "Conchess Plymate Victoria";
        d.files = {{"victoria.bin", "/roms/victoria.bin", 32768}};
        d.base = 0x8000;
        d.digest_first = 0x8000;
        d.digest_last = 0xFFFF;
        d.digest_basis = 77;
        for (const char* text :
             {"begins with SEI, LDX #$FF, TXS, CLD, JSR $804D|0x8000|78 A2 FF 9A D8 20 4D 80",
              "reset vector 0xFF00|0xFFFC|00 FF", "IRQ vector 0xFF10|0xFFFE|10 FF"}) {
            IdentityFact f;
            std::string error;
            // A fatal failure in SetUp keeps the test body from running, so no test works with an
            // incomplete list of facts.
            ASSERT_TRUE(parse_fact(text, &f, &error)) << error;
            d.facts.push_back(f);
        }
        // These bytes satisfy the first fact at offset 0, which is address 0x8000. The vectors
        // follow at 0xFFFC - 0x8000 = 0x7FFC, low byte first.
        const uint8_t head[] = {0x78, 0xA2, 0xFF, 0x9A, 0xD8, 0x20, 0x4D, 0x80};
        std::copy(std::begin(head), std::end(head), rom.begin());
        rom[0x7FFC] = 0x00;
        rom[0x7FFD] = 0xFF;
        rom[0x7FFE] = 0x10;
        rom[0x7FFF] = 0xFF;
    }
};

TEST_F(VictoriaLikeImage, RightImagePassesAndIsJoinedUnchanged) {
    std::vector<uint8_t> image;
    EXPECT_EQ(check_image(d, {rom}, &image), "");
    EXPECT_EQ(image, rom);
    // The digest range covers the whole image, so hashing the raw bytes with the same basis, 77,
    // must give the same value.
    EXPECT_EQ(image_digest(d, image), identity_digest(77, rom.data(), rom.size()));
}

// Breaks two of the three facts, to show that checking goes on after a failure and that the intact
// IRQ vector is not mentioned.
TEST_F(VictoriaLikeImage, EachWrongFactIsNamedWithFoundAndExpectedBytes) {
    rom[0x7FFC] = 0x34;
    rom[0x7FFD] = 0x12;
    rom[0] = 0xEA;
    std::vector<uint8_t> image;
    std::string problems = check_image(d, {rom}, &image);
    EXPECT_NE(problems.find("reset vector 0xFF00: at 0xFFFC found 34 12, expected 00 FF"), std::string::npos)
        << problems;
    EXPECT_NE(problems.find("begins with SEI"), std::string::npos) << problems;
    EXPECT_EQ(problems.find("IRQ vector"), std::string::npos) << problems;
    // The caller's vector must stay untouched when any fact fails.
    EXPECT_TRUE(image.empty());
}

// At half the size, offset 0x7FFC of the reset vector lies past the end, so the facts have to be
// skipped and the message has to say so.
TEST_F(VictoriaLikeImage, WrongSizeIsReportedAndFactsAreNotRead) {
    rom.resize(16384);
    std::vector<uint8_t> image;
    std::string problems = check_image(d, {rom}, &image);
    EXPECT_NE(problems.find("victoria.bin: size is 16384 bytes, expected 32768"), std::string::npos)
        << problems;
    EXPECT_NE(problems.find("not checked"), std::string::npos);
}

TEST_F(VictoriaLikeImage, GeneratedSourceDefinesTheUnitAccessorWithTheDigest) {
    std::vector<uint8_t> image;
    ASSERT_EQ(check_image(d, {rom}, &image), "");
    // The digest passed in is deliberately not that of the image: the generator must print its
    // argument, padded to 16 digits.
    std::string src = image_source(d, image, 0xfeedULL);
    EXPECT_NE(src.find("const brisel::machines::FirmwareImage& victoria()"), std::string::npos);
    EXPECT_NE(src.find("0x000000000000feedULL"), std::string::npos);
    EXPECT_NE(src.find("kImage[32768]"), std::string::npos);
    // The first four bytes of the image, in the generator's lower-case form.
    EXPECT_NE(src.find("0x78,0xa2,0xff,0x9a"), std::string::npos);
}

TEST(ImageCheck, TwoFilesAreJoinedInOrderAndSizedEach) {
    ImageDescription d;
    d.unit = "two";
    d.machine = "Two Part Machine";
    d.files = {{"low.bin", "low", 4}, {"high.bin", "high", 4}};
    d.base = 0x2000;
    d.digest_first = 0x2000;
    d.digest_last = 0x2007;
    // 0x2004 - 0x2000 = 4 is the first byte of the second file, so the fact holds only when
    // low.bin is placed first. The members left out keep their defaults: a byte fact without a
    // bank.
    d.facts.push_back({"first byte of high part", 0x2004, {0x55}});
    std::vector<uint8_t> image;
    EXPECT_EQ(check_image(d, {{1, 2, 3, 4}, {0x55, 6, 7, 8}}, &image), "");
    EXPECT_EQ(image, (std::vector<uint8_t>{1, 2, 3, 4, 0x55, 6, 7, 8}));
    // Only the second file is a byte short, so the message must not name the first.
    std::string problems = check_image(d, {{1, 2, 3, 4}, {0x55, 6, 7}}, &image);
    EXPECT_NE(problems.find("high.bin: size is 3 bytes, expected 4"), std::string::npos) << problems;
    EXPECT_EQ(problems.find("low.bin"), std::string::npos) << problems;
}

TEST(ImageCheck, FactsAreParsedStrictly) {
    IdentityFact f;
    std::string error;
    EXPECT_TRUE(parse_fact("x|0x10|0a FF", &f, &error));
    EXPECT_EQ(f.address, 0x10u);
    EXPECT_EQ(f.bytes, (std::vector<uint8_t>{0x0A, 0xFF}));
    // In order: no separators, an address that is no number, no bytes, a byte of three digits, and
    // a character that is not hex.
    for (const char* bad : {"no bars", "x|zz|00", "x|0x10|", "x|0x10|100", "x|0x10|0g"}) {
        EXPECT_FALSE(parse_fact(bad, &f, &error)) << bad;
    }
    uint64_t v = 0;
    EXPECT_TRUE(parse_number("0xFFFE", &v));
    EXPECT_EQ(v, 0xFFFEu);
    EXPECT_TRUE(parse_number("32768", &v));
    EXPECT_FALSE(parse_number("-1", &v));
    EXPECT_FALSE(parse_number("12k", &v));
}

// One 64 KB file at `base`, digested whole.
ImageDescription one_file_of_64k(uint32_t base) {
    ImageDescription d;
    d.unit = "sample";
    d.machine = "Sample Machine";
    d.files = {{"s.bin", "s", 0x10000}};
    d.base = base;
    d.digest_first = base;
    // For base 0x8000 this is 0x17FFF, beyond 16 bits. The digest range counts through the joined
    // image, not through the addresses at which banks are seen.
    d.digest_last = base + 0xFFFF;
    return d;
}

TEST(ImageCheck, WordRangeFacts) {
    // A 64 KB image at 0x0000 whose reset vector must point into 0x2000-0xFFFF.
    ImageDescription d = one_file_of_64k(0);
    IdentityFact f;
    std::string error;
    ASSERT_TRUE(parse_fact("reset vector in ROM|0xFFFC|word 0x2000 0xFFFF", &f, &error)) << error;
    EXPECT_EQ(f.kind, IdentityFact::kWordInRange);
    d.facts.push_back(f);
    struct Case {
        uint8_t low, high;
        bool right;
    };
    // The lower bound 0x2000 and the upper bound 0xFFFF both belong to the range; 0x1FFF is the
    // first value below it, and 0x0000 lies far below.
    const Case cases[] = {{0x00, 0x20, true}, {0xFF, 0xFF, true}, {0xFF, 0x1F, false}, {0x00, 0x00, false}};
    for (const Case& c : cases) {
        std::vector<uint8_t> rom(0x10000, 0);
        rom[0xFFFC] = c.low;
        rom[0xFFFD] = c.high;
        std::vector<uint8_t> image;
        const std::string problems = check_image(d, {rom}, &image);
        EXPECT_EQ(problems.empty(), c.right) << problems;
        if (!c.right) {
            EXPECT_NE(problems.find("reset vector in ROM: the word at 0xFFFC is 0x"), std::string::npos)
                << problems;
        }
    }
    // A word fact at the last byte of the image would read past it.
    d.facts[0].address = 0xFFFF;
    std::vector<uint8_t> image;
    // Offset 0xFFFF plus two bytes is 0x10001, one more than the size. The filler would read as
    // 0x3030, which is in range, so only the bounds test can produce this message.
    EXPECT_NE(check_image(d, {std::vector<uint8_t>(0x10000, 0x30)}, &image).find("lies outside the image"),
              std::string::npos);
    // In order: a missing upper bound, reversed bounds, a bound over 16 bits, and bounds without
    // 0x, which are read as decimal here, unlike the byte tokens of a byte fact.
    for (const char* bad :
         {"x|0x10|word 0x2000", "x|0x10|word 0x3000 0x2000", "x|0x10|word 0 0x10000", "x|0x10|word a b"}) {
        EXPECT_FALSE(parse_fact(bad, &f, &error)) << bad;
    }
}

TEST(ImageCheck, BankAddressFactsOfATwoBankImage) {
    // Two 32 KB banks, both seen at 0x8000: "1:0xFFFC" is the last bank's vector.
    ImageDescription d = one_file_of_64k(0x8000);
    d.bank_size = 0x8000;
    IdentityFact f;
    std::string error;
    for (const char* text : {"bank 0 reset|0:0xFFFC|00 80", "bank 1 reset|1:0xFFFC|word 0x8000 0x80FF"}) {
        ASSERT_TRUE(parse_fact(text, &f, &error)) << error;
        d.facts.push_back(f);
    }
    EXPECT_EQ(d.facts[1].bank, 1);
    std::vector<uint8_t> rom(0x10000, 0);
    // Offset 0x7FFC is address 0xFFFC in bank 0, and offset 0xFFFC is the same address in bank 1,
    // where the word reads 0x8034, within 0x8000-0x80FF.
    rom[0x7FFC] = 0x00;
    rom[0x7FFD] = 0x80;
    rom[0xFFFC] = 0x34;
    rom[0xFFFD] = 0x80;
    std::vector<uint8_t> image;
    EXPECT_EQ(check_image(d, {rom}, &image), "");
    rom[0xFFFD] = 0x81;  // bank 1's vector outside its range; bank 0 unchanged
    std::string problems = check_image(d, {rom}, &image);
    EXPECT_NE(problems.find("bank 1 reset: the word at 1:0xFFFC is 0x8134"), std::string::npos) << problems;
    EXPECT_EQ(problems.find("bank 0 reset"), std::string::npos) << problems;
    // A bank beyond the image, and a bank address without a bank size.
    ASSERT_TRUE(parse_fact("bank 2|2:0x8000|00", &f, &error));
    d.facts = {f};
    // Bank 2 starts at offset 2 x 0x8000 = 0x10000, exactly the image size, so even one byte there
    // is outside.
    EXPECT_NE(check_image(d, {rom}, &image).find("bank 2: address 2:0x8000 lies outside the image"),
              std::string::npos);
    // Offset 0 would lie within the joined image, but a fact that names a bank is refused when the
    // description gives no bank size.
    d.bank_size = 0;
    ASSERT_TRUE(parse_fact("bank 0|0:0x8000|00", &f, &error));
    d.facts = {f};
    EXPECT_NE(check_image(d, {rom}, &image).find("lies outside the image"), std::string::npos);
    EXPECT_FALSE(parse_fact("x|z:0x10|00", &f, &error));
}

}  // namespace
}  // namespace brisel::romingest
