// Power-on on the stand-in firmware: the identity check of the image (built in or from a
// ROM file), the level chosen with the keys, the power-on instantane and the counts.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machines/mm4/display.h"
#include "machines/mm4/firmware.h"
#include "machines/mm4/front_ops.h"
#include "machines/mm4/game.h"
#include "machines/mm4/machine.h"
#include "machines/mm4/power_on.h"
#include "machines/mm4/tests/standin_images.h"
#include "machines/mm4/unit_io.h"
#include "platform/process.h"

namespace brisel::mm4 {
namespace {

// A file that can't be opened gives an empty string, so a search for an expected line fails
// instead of stopping the test.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The unit's journal and UCI output go to files of the test; the front end starts afresh.
class Mm4PowerOn : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test runs of other build folders apart in the shared folder.
        const std::string name =
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(platform::process_id());
        journal_ = ::testing::TempDir() + "mm4_power_on_" + name + ".txt";
        output_ = ::testing::TempDir() + "mm4_power_on_" + name + "_out.txt";
        // The ROM file test runs SetUp several times under one name; without the removal, a line
        // journalled by an earlier case could satisfy a later one.
        std::remove(journal_.c_str());
        std::snprintf(mm4_io().journal.journal_path, sizeof mm4_io().journal.journal_path, "%s",
                      journal_.c_str());
        out_ = std::fopen(output_.c_str(), "wb");
        mm4_io().streams.machine_out = out_;
        // The "demarrage 1" lines expected below depend on this reset starting the power-on count
        // again.
        mm4_front_reset();
        mm4_rom_path() = machines::RomPath{};
        mm4_install_stand_in_firmware(test::kStandIn0);
    }
    // The unit lets go of the stream before it is closed, so it is never left holding a closed
    // file. Clearing out_ lets TearDown run twice in a row, which happens when a test calls it
    // itself and the framework calls it again.
    void TearDown() override {
        mm4_io().streams.machine_out = nullptr;
        if (out_ != nullptr) std::fclose(out_);
        out_ = nullptr;
        mm4_io().journal.journal_path[0] = '\0';
        mm4_install_stand_in_firmware(nullptr);
    }
    std::string journal() const { return slurp(journal_); }
    std::string output() {
        // The stream is still open and buffered, so its text must be flushed before the file is
        // read by name.
        std::fflush(out_);
        return slurp(output_);
    }
    std::string rom_file(const std::vector<uint8_t>& bytes) {
        const std::string path = ::testing::TempDir() + "mm4_rom_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                                 std::to_string(platform::process_id()) + ".bin";
        // The temporary stream closes at the end of this statement, so the whole file is written
        // before mm4_start opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        std::snprintf(mm4_rom_path().text, sizeof mm4_rom_path().text, "%s", path.c_str());
        return path;
    }
    static std::vector<uint8_t> standin_bytes(size_t size) {
        std::vector<uint8_t> v(size, 0x5A);
        std::copy(test::kStandIn0, test::kStandIn0 + std::min<size_t>(size, kRomSize), v.begin());
        return v;
    }

    std::string journal_, output_;
    std::FILE* out_ = nullptr;
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(Mm4PowerOn, BuiltInImageBootsToLevel9WithAnEmptyGameAndItsInstantane) {
    ASSERT_EQ(mm4_start(), 1) << journal();
    char text[kDisplayRoom];
    mm4_read_afficheur(text, nullptr);
    EXPECT_STREQ(text, "PLAy");
    EXPECT_EQ(mm4_front().powered_on, 1);
    EXPECT_EQ(mm4_front().in_step, 1);
    EXPECT_EQ(mm4_game().count, 0);
    EXPECT_EQ(mm4_front().power_on_snapshot.valid, 1);
    EXPECT_EQ(mm4_machine().io.control_latch & 3, 2) << "White to move";
    EXPECT_TRUE(has(journal(), "demarrage 1 : MM IV v7.10, niveau 9 (analyse), instantane garde"))
        << journal();
}

TEST_F(Mm4PowerOn, RomFilesBySizeAndContent) {
    struct Case {
        size_t size;
        int changed_at;  // -1: none
        int result;
        const char* line;  // expected in the output, or in the journal for a success
    };
    // One byte short is unreadable, whereas a longer file boots because its first 32768 bytes are
    // the right image. The third case has the right size, so only the digest can tell it apart.
    const Case cases[] = {
        {32767, -1, 0, "info string ROM illisible : "},
        {40000, -1, 1, "demarrage 1 : MM IV v7.10"},
        {32768, 0x1234, 0,
         "info string ROM differente de celle qui a ete traduite (mm4.bin attendu : MM IV v7.10)"},
    };
    // Undoes the framework's own SetUp, since each case below makes a fresh one and ends it
    // itself.
    TearDown();
    for (const Case& c : cases) {
        SetUp();
        std::vector<uint8_t> bytes = standin_bytes(c.size);
        // Flips a single bit, the smallest change the digest has to notice.
        if (c.changed_at >= 0) bytes[static_cast<size_t>(c.changed_at)] ^= 0x01;
        const std::string path = rom_file(bytes);
        EXPECT_EQ(mm4_start(), c.result) << c.size;
        EXPECT_EQ(mm4_front().powered_on, c.result);
        // A refusal is announced on the UCI output, a successful start only in the journal.
        const std::string seen = c.result ? journal() : output();
        EXPECT_TRUE(has(seen, c.line)) << seen;
        if (c.size < kRomSize) {
            EXPECT_TRUE(has(output(), path)) << output();
        }
        // A wrong digest is reported twice: the message on the output and the digest found in the
        // journal.
        if (c.changed_at >= 0) {
            EXPECT_TRUE(has(journal(), "ROM differente ")) << journal();
        }
        TearDown();
    }
}

TEST_F(Mm4PowerOn, MissingRomFileIsUnreadable) {
    std::snprintf(mm4_rom_path().text, sizeof mm4_rom_path().text, "%s", "/nonexistent/mm4.bin");
    EXPECT_EQ(mm4_start(), 0);
    EXPECT_TRUE(has(output(), "info string ROM illisible : /nonexistent/mm4.bin")) << output();
}

TEST_F(Mm4PowerOn, CountsEveryPowerOnFailedOnesIncluded) {
    ASSERT_EQ(mm4_start(), 1);
    std::snprintf(mm4_rom_path().text, sizeof mm4_rom_path().text, "%s", "/nonexistent/mm4.bin");
    EXPECT_EQ(mm4_start(), 0);
    // An empty path brings the start back to the built-in image, so the third attempt succeeds
    // after the failed second one.
    mm4_rom_path().text[0] = '\0';
    ASSERT_EQ(mm4_start(), 1);
    const std::string j = journal();
    EXPECT_TRUE(has(j, "demarrage 1 : MM IV")) << j;
    EXPECT_FALSE(has(j, "demarrage 2 : MM IV")) << j;
    EXPECT_TRUE(has(j, "demarrage 3 : MM IV")) << j;
}

// This image keeps showing "LE 9" after the keys: the level letters are seen, but the later
// comparison with "PLAy" fails. The journal must quote that second reading, and the status dump
// must follow it.
TEST_F(Mm4PowerOn, LevelNotTakenLeavesTheMachineOff) {
    mm4_install_stand_in_firmware(test::kStandIn4);
    EXPECT_EQ(mm4_start(), 0);
    EXPECT_EQ(mm4_front().powered_on, 0);
    const std::string j = journal();
    EXPECT_TRUE(has(j, "niveau 9 non pris (afficheur [LE 9])")) << j;
    EXPECT_TRUE(has(j, "  afficheur niveau : [LE 9] diodes d'etat ")) << j;
}

TEST_F(Mm4PowerOn, WithoutABuiltInImageARomFileIsRefusedAndTheUnitStaysAbsent) {
    if (brisel::firmware::mm4().present()) GTEST_SKIP() << "the real image is built in";
    mm4_install_stand_in_firmware(nullptr);
    const std::string path = rom_file(standin_bytes(kRomSize));
    // The file has the right size and content, yet it is refused, because there is no built-in
    // image to check it against.
    EXPECT_EQ(mm4_start(), 0);
    EXPECT_EQ(mm4_front().powered_on, 0);
    EXPECT_TRUE(has(journal(), "fichier ROM " + path + " refuse : aucune image mm4.bin integree"))
        << journal();
    // With no path either, the start takes the branch for an absent image, which has its own
    // journal line.
    mm4_rom_path().text[0] = '\0';
    EXPECT_EQ(mm4_start(), 0);
    EXPECT_TRUE(has(journal(), "image du micrologiciel absente")) << journal();
}

TEST_F(Mm4PowerOn, StandInFollowsMovesAndAnswersInPlay) {
    ASSERT_EQ(mm4_start(), 1);
    toolkit::RulesMove e2e4{};
    // The move is looked up on the game's board, which mm4_start has just set to the start
    // position, so the power-on has to come first.
    ASSERT_EQ(toolkit::rules_find_move(&mm4_game().board, "e2e4", &e2e4), 1);
    ASSERT_EQ(mm4_enter_move(e2e4, kTakenByDisplay), 1) << journal();
    char text[kDisplayRoom];
    mm4_read_afficheur(text, nullptr);
    EXPECT_STREQ(text, "----");
    EXPECT_EQ(mm4_machine().block.memory[0x000B] > 0, true);
    mm4_press_key(kKeyEnt);
    toolkit::RulesMove reply{};
    ASSERT_EQ(mm4_read_move(&reply), 1);
    char reply_text[6];
    toolkit::rules_move_text(&reply, reply_text);
    EXPECT_STREQ(reply_text, "a7a6");
    EXPECT_FALSE(has(journal(), "sans diode")) << journal();
}

}  // namespace
}  // namespace brisel::mm4
