// The Forte A unit played through its UCI streams on the stand-in firmware: power-on, the
// fast path, the power-on road with referee mode and the instantane store, FEN set-ups, the
// book answer, the forced move and its give-up, and the reboot retry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "machines/fortea/search.h"
#include "machines/fortea/tests/fa_session.h"
#include "platform/process.h"

namespace brisel::fortea::test {
namespace {

std::string go_and_wait(UciSession& s, const std::string& position,
                        const std::string& go = "go movetime 1500") {
    s.send(position);
    s.send(go);
    return s.wait_for("bestmove");
}

TEST(FaFrontEnd, GameOnTheFastPathAndFromTheStore) {
    UciSession s(kStandIn0);
    s.send("uci");
    EXPECT_EQ(s.wait_for("id name"), "id name Novag Constellation Forte A QZ UCI");
    EXPECT_EQ(s.wait_for("uciok"), "uciok");
    s.send("isready");
    EXPECT_EQ(s.wait_for("readyok"), "readyok");
    EXPECT_TRUE(s.wait_journal("demarrage 1 : Constellation Forte A, niveau infini, instantane garde"));
    // After power-on the machine holds the empty game: one move takes the fast path.
    EXPECT_EQ(go_and_wait(s, "position startpos moves e2e4"), "bestmove b8c6");
    EXPECT_EQ(go_and_wait(s, "position startpos moves e2e4 b8c6 d2d4"), "bestmove g8h6");
    EXPECT_EQ(s.journal().find("partie remise en place"), std::string::npos) << s.journal();
    // Another game: the power-on road in referee mode, the store started.
    EXPECT_EQ(go_and_wait(s, "position startpos moves e2e4 e7e5"), "bestmove a2a3");
    EXPECT_TRUE(s.wait_journal("partie remise en place (2 coups) en"));
    // Not the machine's move: the store's slot after e2e4 e7e5, one move entered.
    EXPECT_EQ(go_and_wait(s, "position startpos moves e2e4 e7e5 g1f3"), "bestmove b8c6");
    EXPECT_TRUE(s.wait_journal("partie remise en place (3 coups) en"));
    // Depth, score and PV lines came from the firmware's RAM.
    bool depth_line = false;
    for (const std::string& line : s.received())
        if (line.rfind("info depth ", 0) == 0 && line.find(" score cp ") != std::string::npos &&
            line.find(" pv ") != std::string::npos)
            depth_line = true;
    EXPECT_TRUE(depth_line);
    s.finish();
}

TEST(FaFrontEnd, FenSetUps) {
    struct Case {
        const char* fen;
        const char* answer;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "bestmove e2e3"},
        {"4k3/4p3/8/8/8/8/8/4K3 b - - 0 1", "bestmove e7e6"},  // key 4, "chn color", key 12
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", "bestmove b8c6"},
    };
    UciSession s(kStandIn0);
    s.send("isready");
    s.wait_for("readyok");
    for (const Case& c : cases)
        EXPECT_EQ(go_and_wait(s, std::string("position fen ") + c.fen), c.answer) << c.fen;
    EXPECT_TRUE(s.wait_journal("partie remise en place (0 coups, depuis une FEN)"));
    s.finish();
}

TEST(FaFrontEnd, BookMoveReportsDepthZero) {
    UciSession s(kStandIn1);
    EXPECT_EQ(go_and_wait(s, "position startpos moves e2e4"), "bestmove b8c6");
    bool book = false;
    for (const std::string& line : s.received())
        if (line.rfind("info depth 0 score cp 0 time ", 0) == 0) book = true;
    EXPECT_TRUE(book);
    EXPECT_TRUE(s.wait_journal("  livre : "));
    s.finish();
}

TEST(FaFrontEnd, SilentMachineGetsGoThreeTimesThenTheFallback) {
    UciSession s(kStandIn2);
    // Without a limit, so that the Go presses and the reboot retry have all the time they take.
    s.send("position startpos moves e2e4");
    s.send("go infinite");
    s.send("stop");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove a7a6");
    const std::string j = s.journal();
    EXPECT_NE(j.find("Go sans coup (1) : nouvel appui"), std::string::npos) << j;
    EXPECT_NE(j.find("Go sans coup (2) : nouvel appui"), std::string::npos) << j;
    EXPECT_NE(j.find("pas de coup apres Go"), std::string::npos) << j;
    EXPECT_NE(j.find("machine rallumee : position seule"), std::string::npos) << j;
    EXPECT_NE(j.find("COUP DE SECOURS a7a6"), std::string::npos) << j;
    s.finish();
}

TEST(FaFrontEnd, LitSquareWithoutAMoveIsGivenUp) {
    UciSession s(kStandIn3);
    EXPECT_EQ(go_and_wait(s, "position startpos moves e2e4", "go movetime 300"), "bestmove a7a6");
    const std::string j = s.journal();
    EXPECT_NE(j.find("pas de coup apres Go"), std::string::npos) << j;
    EXPECT_NE(j.find("COUP DE SECOURS a7a6"), std::string::npos) << j;
    s.finish();
}

TEST(FaFrontEnd, RefusedMovesEndInTheRebootRetry) {
    UciSession s(kStandIn4);
    // Time enough for the reboot retry after the failed placings, even on a loaded host (it
    // moves at once: the answer does not wait for the movetime).
    const std::string answer = go_and_wait(s, "position startpos moves e2e4", "go movetime 10000");
    EXPECT_EQ(answer, "bestmove b8c6");
    const std::string j = s.journal();
    EXPECT_NE(j.find("coup adverse non pris : partie remise en place"), std::string::npos) << j;
    EXPECT_NE(j.find("remise en place ratee, essai 2 : machine rallumee"), std::string::npos) << j;
    EXPECT_NE(j.find("partie non remise en place"), std::string::npos) << j;
    EXPECT_NE(j.find("demarrage 4 : Constellation Forte A"), std::string::npos) << j;
    EXPECT_NE(j.find("machine rallumee : position seule"), std::string::npos) << j;
    s.finish();
}

TEST(FaFrontEnd, MachinesPromotionPieceIsReadAfterPro) {
    struct Case {
        const char* display;
        int code;
    };
    const Case cases[] = {
        {"pro n     ", 2}, {"pro b     ", 3}, {"pro r     ", 4},
        {"pro q     ", 5}, {"pro   n   ", 2}, {"pro       ", 0},  // no letter: the caller takes the queen
        {"  b7b8    ", 0},                                        // a move's file letter is no piece
        {"  a7a8 rb ", 0}, {"pro x     ", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(fa_promotion_piece(c.display), c.code) << "[" << c.display << "]";
}

// The stand-in promotes to a knight, and shows "pro n" (an 'r' in "pro", whatever else the
// display holds); the knight stands on the machine's board afterwards, so that it moves it.
TEST(FaFrontEnd, MachinesPromotionToAKnightIsPlayedOutAndHeld) {
    struct Case {
        const char* position;
        const char* promotion;
        const char* next_position;
        const char* next_move;
    };
    const Case cases[] = {
        {"position fen 7k/P7/8/8/8/8/8/K7 w - - 0 1", "bestmove a7a8n",
         "position fen 7k/P7/8/8/8/8/8/K7 w - - 0 1 moves a7a8n h8g8", "bestmove a8b6"},
        {"position fen k7/8/8/8/8/8/1p6/7K b - - 0 1", "bestmove b2b1n",
         "position fen k7/8/8/8/8/8/1p6/7K b - - 0 1 moves b2b1n h1g1", "bestmove b1a3"},
    };
    for (const Case& c : cases) {
        UciSession s(kStandIn0);
        EXPECT_EQ(go_and_wait(s, c.position), c.promotion) << c.position;
        EXPECT_EQ(go_and_wait(s, c.next_position), c.next_move) << c.next_position;
        s.finish();
        const std::string j = s.journal();
        EXPECT_EQ(j.find("promotion de la machine : ecran"), std::string::npos) << j;
        EXPECT_EQ(j.find("COUP DE SECOURS"), std::string::npos) << j;
    }
}

TEST(FaFrontEnd, SpeedIsTakenUpToTheOptionsMaximum) {
    // Its chunks run far above 1000 machine seconds per second: such factors pace them.
    struct Case {
        const char* value;
        const char* journal;
        bool clamped;
    };
    const Case cases[] = {{"5000", "vitesse : 5000\n", false},
                          {"100000", "vitesse : 100000\n", false},
                          {"250000", "vitesse 250000 hors bornes : ramenee a 100000.0000", true},
                          {"0", "vitesse : maximum\n", false}};
    for (const Case& c : cases) {
        UciSession s(kStandIn0);
        s.send("uci");
        EXPECT_EQ(s.wait_for("option name Vitesse"),
                  "option name Vitesse type spin default 0 min 0 max 100000");
        s.send(std::string("setoption name Vitesse value ") + c.value);
        s.send("isready");
        EXPECT_EQ(s.wait_for("readyok"), "readyok");
        s.finish();
        const std::string j = s.journal();
        EXPECT_TRUE(machines::testing::contains(j, c.journal)) << c.value << "\n" << j;
        EXPECT_EQ(machines::testing::contains(j, "hors bornes"), c.clamped) << c.value << "\n" << j;
    }
}

TEST(FaFrontEnd, NoImageGivesTheFirstLegalMove) {
    if (brisel::firmware::fortea().present()) GTEST_SKIP() << "the real image is built in";
    UciSession s(nullptr);
    EXPECT_EQ(go_and_wait(s, "position startpos"), "bestmove b1c3");
    EXPECT_TRUE(s.wait_journal("COUP DE SECOURS b1c3"));
    s.finish();
}

// A ROM file of the test's own (FA_ROM), made from the stand-in, which stands for the
// built-in image in the file check.
class FaRomFile : public ::testing::Test {
  protected:
    void TearDown() override { std::remove(path_.c_str()); }
    // Writes `size` bytes: the stand-in, then filler; `changed` flips one byte (-1: none).
    const std::string& write(size_t size, long changed = -1) {
        std::vector<uint8_t> bytes(size, 0x5A);
        std::copy(kStandIn0, kStandIn0 + std::min<size_t>(size, 65536), bytes.begin());
        if (changed >= 0) bytes[static_cast<size_t>(changed)] ^= 0x01;
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f != nullptr) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return path_;
    }
    const std::string path_ = ::testing::TempDir() + "fa_rom_" +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                              std::to_string(platform::process_id()) + ".bin";
};

TEST_F(FaRomFile, FilesBySizeAndContent) {
    struct Case {
        size_t size;
        long changed;
        const char* seen;  // in the output, or in the journal when the power-on succeeds
    };
    const Case cases[] = {
        {65536, -1, "demarrage 1 : Constellation Forte A, niveau infini, instantane garde"},
        {70000, -1, "demarrage 1 : Constellation Forte A"},      // only the first 64 KB are read
        {65536, 0x1234, "demarrage 1 : Constellation Forte A"},  // the first 8 KB are not used
        {65535, -1, "info string ROM illisible : "},
        {65536, 0x9ABC,
         "info string ROM differente de celle qui a ete traduite (cfortea.bin attendu : a_903_l + a_903_h)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, changed at " + std::to_string(c.changed));
        const std::string& path = write(c.size, c.changed);
        UciSession s(kStandIn0, {"FA_ROM=" + path});
        s.send("isready");
        EXPECT_EQ(s.wait_for("readyok"), "readyok");
        const bool on = std::string(c.seen).rfind("demarrage", 0) == 0;
        if (on) {
            EXPECT_TRUE(s.wait_journal(c.seen)) << s.journal();
            EXPECT_EQ(go_and_wait(s, "position startpos moves e2e4"), "bestmove b8c6");
        } else {
            std::string seen;
            for (const std::string& line : s.received())
                if (line.rfind(c.seen, 0) == 0) seen = line;
            EXPECT_EQ(seen, c.size < 65536 ? c.seen + path : std::string(c.seen));
            EXPECT_EQ(go_and_wait(s, "position startpos"), "bestmove b1c3") << "the machine stays off";
        }
        if (c.changed >= 0x2000) {
            // The digest of the changed image, not the stand-in's, is journalled.
            std::vector<uint8_t> changed(kStandIn0, kStandIn0 + 65536);
            changed[static_cast<size_t>(c.changed)] ^= 0x01;
            char line[64];
            std::snprintf(line, sizeof line, "ROM differente %016llx",
                          static_cast<unsigned long long>(fa_image_digest(changed.data())));
            EXPECT_TRUE(s.wait_journal(line)) << s.journal();
            EXPECT_NE(fa_image_digest(changed.data()), fa_image_digest(kStandIn0));
        }
        s.finish();
    }
}

// A failed power-on leaves the machine off; the next "isready" tries again, and every try
// is counted: after two unreadable files the first good one is power-on number 3.
TEST_F(FaRomFile, EveryTryIsCounted) {
    const std::string& path = write(65535);
    UciSession s(kStandIn0, {"FA_ROM=" + path});
    for (int i = 0; i < 2; ++i) {
        s.send("isready");
        EXPECT_EQ(s.wait_for("info string ROM illisible"), "info string ROM illisible : " + path);
        EXPECT_EQ(s.wait_for("readyok"), "readyok");
    }
    write(65536);
    s.send("isready");
    EXPECT_EQ(s.wait_for("readyok"), "readyok");
    EXPECT_TRUE(s.wait_journal("demarrage 3 : Constellation Forte A, niveau infini, instantane garde"))
        << s.journal();
    s.send("isready");
    EXPECT_EQ(s.wait_for("readyok"), "readyok");
    EXPECT_EQ(s.journal().find("demarrage 4"), std::string::npos) << "powered on once";
    s.finish();
}

// With no image built in and no stand-in, a file has nothing to be compared with.
TEST_F(FaRomFile, WithoutABuiltInImageAFileDiffers) {
    if (brisel::firmware::fortea().present()) GTEST_SKIP() << "the real image is built in";
    const std::string& path = write(65536);
    UciSession s(nullptr, {"FA_ROM=" + path});
    s.send("isready");
    EXPECT_EQ(
        s.wait_for("info string ROM differente"),
        "info string ROM differente de celle qui a ete traduite (cfortea.bin attendu : a_903_l + a_903_h)");
    EXPECT_TRUE(s.wait_journal("fichier ROM " + path + " refuse : aucune image cfortea.bin integree"));
    EXPECT_EQ(go_and_wait(s, "position startpos"), "bestmove b1c3");
    s.finish();
}

}  // namespace
}  // namespace brisel::fortea::test
