// The shared front-end pieces that the units' own tests do not reach on the Victoria: the
// info-line record, the score words, the stop escalation and the run-time ROM file check.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machines/common/firmware_slot.h"
#include "machines/common/info_line.h"
#include "machines/common/pacing.h"
#include "machines/common/real_clock.h"
#include "machines/common/score_word.h"
#include "machines/common/uci_main.h"
#include "platform/process.h"
#include "toolkit/fen.h"

namespace brisel::machines {
namespace {

int square(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

toolkit::RulesBoard board_of(const char* fen) {
    toolkit::RulesBoard b{};
    toolkit::FenReport report{};
    EXPECT_TRUE(toolkit::rules_read_fen_text(&b, fen, &report)) << fen;
    return b;
}

TEST(InfoLine, PvFromSquarePairsStopsAtTheFirstMoveThatIsNotLegal) {
    // White to move; the pawn on b7 promotes: the machine gives only squares, and the queen's
    // promotion is the one taken.
    toolkit::RulesBoard b = board_of("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    InfoRecord r{};
    const char* pairs[][2] = {{"b7", "b8"}, {"e8", "d7"}, {"b8", "b1"}, {"e1", "e5"}, {"e1", "e2"}};
    int taken = 0;
    for (const auto& p : pairs) {
        if (!info_pv_append(&b, square(p[0]), square(p[1]), &r)) break;
        ++taken;
    }
    EXPECT_EQ(taken, 3) << "e1e5 is no king move";
    ASSERT_EQ(r.pv_count, 3);
    EXPECT_STREQ(r.pv[0], "b7b8q");
    EXPECT_STREQ(r.pv[1], "e8d7");
    EXPECT_STREQ(r.pv[2], "b8b1");
    EXPECT_EQ(info_pv_append(&b, -1, 3, &r), 0);
    EXPECT_EQ(info_pv_append(&b, 3, 64, &r), 0);
}

TEST(InfoLine, ChangesAndLayouts) {
    InfoRecord a{};
    a.depth = 5;
    a.cp = -37;
    a.has_score = 1;
    a.pv_count = 2;
    std::strcpy(a.pv[0], "e2e4");
    std::strcpy(a.pv[1], "e7e5");
    InfoRecord b = a;
    EXPECT_FALSE(info_differs(a, b));
    const auto changed = [&](void (*edit)(InfoRecord&)) {
        InfoRecord c = a;
        edit(c);
        return info_differs(a, c);
    };
    EXPECT_TRUE(changed([](InfoRecord& c) { c.depth = 6; }));
    EXPECT_TRUE(changed([](InfoRecord& c) { c.cp = -36; }));
    EXPECT_TRUE(changed([](InfoRecord& c) { c.has_score = 0; }));
    EXPECT_TRUE(changed([](InfoRecord& c) { c.pv_count = 1; }));
    EXPECT_TRUE(changed([](InfoRecord& c) { std::strcpy(c.pv[1], "c7c5"); }));

    const SearchClock clock{10.0, 1000};
    const SearchFigures f = clock.at(12.5, 6000);
    EXPECT_EQ(f.time_ms, 2500);
    EXPECT_EQ(f.nodes, 5000u);
    EXPECT_EQ(f.nps, 2000u);
    EXPECT_EQ(clock.at(10.0005, 1500).nps, 0u) << "no rate within the first millisecond";

    char text[256];
    ASSERT_GT(format_info_line(a, f, InfoLayout::kTimeNodesNps, text, sizeof text), 0);
    EXPECT_STREQ(text, "info depth 5 score cp -37 time 2500 nodes 5000 nps 2000 pv e2e4 e7e5");
    b.has_score = 0;
    ASSERT_GT(format_info_line(b, f, InfoLayout::kNodesNpsTime, text, sizeof text), 0);
    EXPECT_STREQ(text, "info depth 5 nodes 5000 nps 2000 time 2500 pv e2e4 e7e5");
    EXPECT_EQ(format_info_line(a, f, InfoLayout::kTimeNodesNps, text, 20), -1) << "refused, not cut";
    EXPECT_STREQ(text, "");
}

TEST(ScoreWord, WordsAndRounding) {
    const uint8_t memory[4] = {0x34, 0xFE, 0x00, 0x80};
    EXPECT_EQ(score_word_low_first(memory, 0), -460);  // 0xFE34
    EXPECT_EQ(score_word_low_first(memory, 2), -32768);
    EXPECT_EQ(score_word_high_first(memory, 2), 128);
    EXPECT_EQ(score_word_high_first(memory, 0), 0x34FE);
    struct Case {
        int value, numerator, denominator, expected;
    };
    const Case cases[] = {
        {256, 100, 256, 100},   {128, 100, 256, 50},     {1, 100, 256, 0},   {2, 100, 256, 1},
        {-2, 100, 256, -1},     {-1, 100, 256, 0},       {32, 100, 256, 13}, {-32, 100, 256, -13},
        {-460, 100, 256, -180}, {19999, 100, 256, 7812}, {5, 1, 2, 3},       {-5, 1, 2, -3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scale_rounded(c.value, c.numerator, c.denominator), c.expected)
            << c.value << " x " << c.numerator << " / " << c.denominator;
    EXPECT_EQ(round_half_away(2.5), 3);
    EXPECT_EQ(round_half_away(-2.5), -3);
    EXPECT_EQ(round_half_away(-2.4), -2);
    EXPECT_TRUE(score_in_range(-19999, -19999, 19999));
    EXPECT_FALSE(score_in_range(20000, -19999, 19999));
}

TEST(StopEscalation, RepeatsWhileTheMachineSearchesThenGivesUp) {
    // Repeat after 3 machine seconds while nodes move, at most 4 presses; give up 2 real
    // seconds after the first press.
    StopEscalation e{3.0, 2.0, 4};
    EXPECT_EQ(e.next(0, 100, 0), StopEscalation::kWait) << "nothing before the first press";
    e.pressed(10.0, 100.0, 500);
    struct Step {
        double real, machine;
        uint64_t nodes;
        StopEscalation::Next next;
    };
    const Step steps[] = {
        {10.5, 102.9, 900, StopEscalation::kWait},  // not yet 3 machine seconds
        {10.6, 103.1, 500, StopEscalation::kWait},  // nodes did not move: the press worked
        {10.7, 103.2, 700, StopEscalation::kPressAgain},
        {12.1, 103.3, 700, StopEscalation::kWait},  // within 3 s of the repeat
    };
    for (const Step& s : steps) {
        EXPECT_EQ(e.next(s.real, s.machine, s.nodes), s.next) << s.real << " " << s.machine;
        if (s.next == StopEscalation::kPressAgain) e.pressed(s.real, s.machine, s.nodes);
    }
    EXPECT_EQ(e.next(12.1, 106.3, 700), StopEscalation::kGiveUp)
        << "no progress, 2.1 s since the first press";
    // One press only (a machine whose key is pressed once): the give-up after both bounds.
    StopEscalation once{10.0, 2.0, 1};
    once.pressed(0.0, 0.0, 0);
    EXPECT_EQ(once.next(5.0, 9.0, 10), StopEscalation::kWait);
    EXPECT_EQ(once.next(1.0, 11.0, 10), StopEscalation::kWait);
    EXPECT_EQ(once.next(2.5, 11.0, 10), StopEscalation::kGiveUp);
}

TEST(StopEscalation, GivesUpWhenTheAnswerIsDueOnceTheMachineHadItsLeastWait) {
    // Pressed at real 10 s, machine 100 s; the answer due at real 10.1 s. The repeats and the
    // 2 s give-up would go on much longer.
    struct Case {
        double due, real, machine;
        uint64_t nodes;
        StopEscalation::Next next;
    };
    const Case cases[] = {
        {10.1, 10.05, 100.0 + kLeastWait + 1, 500, StopEscalation::kWait},  // not yet due
        {10.1, 10.1, 100.0 + kLeastWait / 2, 500,
         StopEscalation::kWait},                                         // due, machine not yet had its wait
        {10.1, 10.1, 100.0 + kLeastWait, 500, StopEscalation::kGiveUp},  // due
        {10.1, 10.2, 100.0 + kLeastWait + 5, 900, StopEscalation::kGiveUp},  // before a repeat press
        {0.0, 11.0, 100.0 + kLeastWait + 1, 500, StopEscalation::kWait},  // no answer time: the bounds alone
    };
    for (const Case& c : cases) {
        StopEscalation e{3.0, 2.0, 4, c.due};
        EXPECT_EQ(e.next(c.real, c.machine, c.nodes), StopEscalation::kWait)
            << "nothing before the first press";
        e.pressed(10.0, 100.0, 500);
        EXPECT_EQ(e.next(c.real, c.machine, c.nodes), c.next) << c.due << " " << c.real << " " << c.machine;
    }
}

TEST(AnswerOverdue, DueTimeAndTheMachinesLeastWait) {
    struct Case {
        double due, now, waited;
        bool overdue;
    };
    const Case cases[] = {
        {0.0, 100.0, 50.0, false},  // no due time
        {5.0, 4.9, 50.0, false},
        {5.0, 5.0, kLeastWait, true},
        {5.0, 6.0, kLeastWait * 0.9, false},  // a machine slowed by its host still gets its wait
        {5.0, 9.0, 2 * kLeastWait, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(answer_overdue(c.due, c.now, c.waited), c.overdue)
            << c.due << " " << c.now << " " << c.waited;
}

// A machine far ahead of real time at a low factor is held by the pacing only until the
// answer is due, not for the whole lead (a sleep of at least 2 s here).
TEST(Pace, NeverSleepsPastTheAnswersDueTime) {
    const std::atomic<int32_t> stop{0};
    const double start = real_seconds();
    const PaceOrigin origin{0.0, start};
    const double lead = pace(origin, 1.0, 0.1, stop, start + 0.05);  // 10 s ahead, due in 0.05 s
    const double slept = real_seconds() - start;
    EXPECT_GT(lead, 9.0);
    EXPECT_LT(slept, 1.0) << "held past the due time";
    const double again = real_seconds();
    pace(origin, 1.0, 0.1, stop, again - 1.0);  // already due: no sleep
    EXPECT_LT(real_seconds() - again, 1.0);
}

// A unit with a 4-byte image whose ROM file check is exercised.
constexpr uint64_t kBasis = 0x1234567890ABCDEFULL;
const uint8_t kImage[4] = {0xA9, 0x01, 0x60, 0xEA};
const FirmwareImage& built_in() {
    static const FirmwareImage image{
        kImage,
        4,
        romingest::identity_digest(kBasis, kImage + 1, 3, romingest::DigestForm::kBeforeLastMultiply),
        "test.bin",
        "Test",
        4};
    return image;
}
const FirmwareImage& no_image() {
    static const FirmwareImage image{nullptr, 0, 0, "test.bin", "Test", 4};
    return image;
}

class RomFile : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string base = ::testing::TempDir() + "rom_file_" + std::to_string(platform::process_id()) +
                                 "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        journal_ = base + "_journal.txt";
        out_ = base + "_out.txt";
        rom_ = base + ".bin";
        std::remove(journal_.c_str());
        std::strcpy(io_.journal.journal_path, journal_.c_str());
        io_.streams.machine_out = std::fopen(out_.c_str(), "wb");
    }
    void TearDown() override {
        if (io_.streams.machine_out) std::fclose(io_.streams.machine_out);
        io_.streams.machine_out = nullptr;
    }
    void write_rom(const std::vector<uint8_t>& bytes) {
        std::ofstream f(rom_, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream t;
        t << in.rdbuf();
        return t.str();
    }
    RomLoad load(const FirmwareSlot& slot, const char* path) {
        const RomDigestRule rule{kBasis, romingest::DigestForm::kBeforeLastMultiply, 0x8000, 0x8001, 0x8003};
        const RomFileTexts texts{"info string ROM illisible : %s", "info string ROM differente",
                                 "ROM differente %016llx"};
        std::memset(dest_, 0, sizeof dest_);
        const RomLoad result = rom_load(io_, slot, path, rule, texts, dest_, &digest_);
        std::fflush(io_.streams.machine_out);
        return result;
    }
    toolkit::FrontEndUnit io_;
    std::string journal_, out_, rom_;
    uint8_t dest_[4] = {};
    uint64_t digest_ = 0;
};

TEST_F(RomFile, NoFileNamedTakesTheSlotsImage) {
    FirmwareSlot slot{built_in};
    EXPECT_EQ(load(slot, ""), RomLoad::kBuiltIn);
    EXPECT_EQ(std::memcmp(dest_, kImage, 4), 0);
    FirmwareSlot absent{no_image};
    EXPECT_EQ(load(absent, nullptr), RomLoad::kAbsent);
}

TEST_F(RomFile, FilesAreCheckedAgainstTheBuiltInIdentity) {
    FirmwareSlot slot{built_in};
    struct Case {
        std::vector<uint8_t> bytes;
        RomLoad result;
    };
    const Case cases[] = {
        {{0xA9, 0x01, 0x60, 0xEA}, RomLoad::kFile},
        {{0x00, 0x01, 0x60, 0xEA}, RomLoad::kFile},        // outside the digested range
        {{0xA9, 0x01, 0x60, 0xEA, 0x77}, RomLoad::kFile},  // a longer file: its first bytes
        {{0xA9, 0x01, 0x60}, RomLoad::kUnreadable},        // too short
        {{0xA9, 0x01, 0x61, 0xEA}, RomLoad::kDiffers},
    };
    for (const Case& c : cases) {
        write_rom(c.bytes);
        EXPECT_EQ(load(slot, rom_.c_str()), c.result) << c.bytes.size();
    }
    const std::string missing = rom_ + ".none";
    EXPECT_EQ(load(slot, missing.c_str()), RomLoad::kUnreadable);
    const std::string out = read(out_);
    EXPECT_NE(out.find("info string ROM illisible : " + missing), std::string::npos) << out;
    EXPECT_NE(out.find("info string ROM differente\n"), std::string::npos) << out;
    const std::string journal = read(journal_);
    char finished[40];
    const uint8_t differing[4] = {0xA9, 0x01, 0x61, 0xEA};
    std::snprintf(finished, sizeof finished, "ROM differente %016llx",
                  static_cast<unsigned long long>(romingest::identity_digest(kBasis, differing + 1, 3)));
    EXPECT_NE(journal.find(finished), std::string::npos) << "the finished digest is journalled: " << journal;
}

TEST_F(RomFile, WithoutABuiltInImageAFileIsRefused) {
    FirmwareSlot slot{no_image};
    write_rom({0xA9, 0x01, 0x60, 0xEA});
    EXPECT_EQ(load(slot, rom_.c_str()), RomLoad::kNoBuiltIn);
    EXPECT_NE(read(journal_).find("fichier ROM " + rom_ + " refuse"), std::string::npos) << read(journal_);
    // A stand-in in the slot is no reference either.
    FirmwareSlot stand_in{no_image};
    stand_in.install_stand_in(kImage, 4);
    EXPECT_EQ(load(stand_in, rom_.c_str()), RomLoad::kNoBuiltIn);
    EXPECT_EQ(load(stand_in, ""), RomLoad::kBuiltIn) << "the stand-in runs when no file is named";
}

// A translation runs only on the built-in image's own bytes, and only when it was made from
// an image of that image's digest: one made from another image (replaced since, whatever the
// file's timestamp) is refused, as are a stand-in's bytes and an absent image.
TEST(FirmwareSlotTranslation, RunsOnlyWhereItWasMadeFromTheBuiltInImagesDigest) {
    const uint64_t x = built_in().digest;
    const uint64_t y = x ^ 0x0100;  // another image's digest
    static const uint8_t kOther[4] = {0xA9, 0x01, 0x60, 0xEA};
    FirmwareSlot slot{built_in};
    FirmwareSlot stand_in{built_in};
    stand_in.install_stand_in(kOther, 4, x);
    FirmwareSlot absent{no_image};
    struct Case {
        const char* what;
        const FirmwareSlot& slot;
        const uint8_t* bytes;
        uint64_t made_from;
        bool fits;
    };
    const Case cases[] = {
        {"built-in image, translation made from it", slot, kImage, x, true},
        {"built-in image, translation made from another image", slot, kImage, y, false},
        {"translation made from no image", slot, kImage, 0, false},
        {"other bytes of the same identity", slot, kOther, x, false},
        {"a stand-in in the slot, given the digest", stand_in, stand_in.image().bytes, x, false},
        {"no bytes", slot, nullptr, x, false},
        {"absent image", absent, nullptr, 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.slot.translation_fits(c.bytes, c.made_from), c.fits) << c.what;
}

TEST_F(RomFile, APathLongerThanItsRoomIsRefusedNotCut) {
    FirmwareSlot slot{built_in};
    RomPath path{};
    path.refused = 1;
    const RomDigestRule rule{kBasis, romingest::DigestForm::kBeforeLastMultiply, 0x8000, 0x8001, 0x8003};
    const RomFileTexts texts{"info string ROM illisible : %s", "x", "%016llx"};
    EXPECT_EQ(rom_load_from(io_, slot, path, rule, texts, dest_, &digest_), RomLoad::kUnreadable);
    std::fflush(io_.streams.machine_out);
    EXPECT_NE(read(out_).find("info string ROM illisible : (chemin trop long)"), std::string::npos);
}

}  // namespace
}  // namespace brisel::machines
