// The Par Excellence unit played through its UCI streams on the stand-in firmware: power-on
// and level 12, the fast route, the instantane and power-on routes under option C, the
// machine's castling, a FEN set-up with Black to move and the machine's promotion, the
// variants that never move, announce forever, never show the level or keep their book, and
// a build without the image.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "machines/common/testing/rom_file.h"
#include "machines/parex/tests/pa_session.h"

namespace brisel::parex::test {
namespace {

using machines::testing::contains;

bool has_line(UciSession& s, const std::string& begin, const std::string& part) {
    for (const std::string& line : s.received())
        if (line.rfind(begin, 0) == 0 && line.find(part) != std::string::npos) return true;
    return false;
}

TEST(ParexFrontEnd, GameOnTheFastRouteAndThroughTheInstantanes) {
    UciSession s(kStandIn0);
    s.send("uci");
    EXPECT_EQ(s.wait_for("id name"), "id name Fidelity Par Excellence QZ UCI");
    EXPECT_EQ(s.wait_for("uciok"), "uciok");
    s.send("isready");
    EXPECT_EQ(s.wait_for("readyok"), "readyok");
    EXPECT_TRUE(s.wait_journal("demarrage 1 : niveau 12 (analyse) regle, instantane garde"));
    // The held game and one move: the fast route, no synchronisation.
    EXPECT_EQ(go_and_wait(s, "position startpos moves e2e4"), "bestmove e7e5");
    EXPECT_EQ(go_and_wait(s, "position startpos moves e2e4 e7e5 g1f3"), "bestmove g8f6");
    EXPECT_EQ(s.journal().find("partie remise en place"), std::string::npos) << s.journal();
    EXPECT_TRUE(has_line(s, "info depth ", " score cp "));
    EXPECT_TRUE(has_line(s, "info depth ", " pv e7e5"));
    // The same position again: the record holds the machine's move, so a synchronisation
    // (the power-on route, no instantanes yet), option C on and off, then MOVE.
    EXPECT_EQ(go_and_wait(s, "position startpos moves e2e4 e7e5 g1f3"), "bestmove g8f6");
    EXPECT_TRUE(s.wait_journal("partie remise en place (3 coups) en"));
    // One move more on the game held, then White castles: the fast route; the machine
    // castles too and asks for its rook's squares.
    EXPECT_EQ(go_and_wait(s, "position startpos moves e2e4 e7e5 g1f3 g8f6 f1c4"), "bestmove f8c5");
    EXPECT_EQ(go_and_wait(s, "position startpos moves e2e4 e7e5 g1f3 g8f6 f1c4 f8c5 e1g1"), "bestmove e8g8");
    EXPECT_EQ(s.journal().find("demande attendue"), std::string::npos) << s.journal();
    // Another game sharing three moves with the instantanes: slot 3 restored, four moves
    // entered under option C.
    EXPECT_EQ(go_and_wait(s, "position startpos moves e2e4 e7e5 g1f3 g8f6 f1c4 f8c5 d2d3"), "bestmove e8g8");
    EXPECT_TRUE(s.wait_journal("partie remise en place (7 coups) en"));
    // The start position without moves: the power-on route, no option C.
    EXPECT_EQ(go_and_wait(s, "position startpos"), "bestmove e2e4");
    EXPECT_TRUE(s.wait_journal("partie remise en place (0 coups) en"));
    s.finish();
}

TEST(ParexFrontEnd, FenWithBlackToMoveAndThePromotionQuery) {
    UciSession s(kStandIn0);
    s.send("isready");
    s.wait_for("readyok");
    EXPECT_EQ(go_and_wait(s, "position fen 7K/8/8/8/8/8/1p6/7k b - - 0 1"), "bestmove b2b1n");
    EXPECT_TRUE(s.wait_journal("partie remise en place (0 coups, depuis une FEN) en"));
    EXPECT_EQ(s.journal().find("position FEN ratee"), std::string::npos) << s.journal();
    EXPECT_EQ(s.journal().find("piece non trouvee"), std::string::npos) << s.journal();
    s.finish();
}

TEST(ParexFrontEnd, BookStillActiveIsJournalledAndTheGameGoesOn) {
    UciSession s(kStandIn4);
    s.send("isready");
    s.wait_for("readyok");
    EXPECT_EQ(go_and_wait(s, "position fen 7K/8/8/8/8/8/1p6/7k b - - 0 1"), "bestmove b2b1n");
    EXPECT_TRUE(s.wait_journal("position : livre encore actif (0901h = 00)"));
    s.finish();
}

TEST(ParexFrontEnd, LevelNeverShownMeansTheSafetyMove) {
    UciSession s(kStandIn3);
    s.send("isready");
    EXPECT_EQ(s.wait_for("readyok"), "readyok");
    EXPECT_TRUE(s.wait_journal("demarrage 1 : niveau 12 (analyse) INTROUVABLE"));
    // Not powered on: the one-ply safety rule (a2a3 keeps everything; the king term ties).
    const std::string answer = go_and_wait(s, "position startpos moves e2e4");
    EXPECT_EQ(answer.rfind("bestmove ", 0), 0u);
    EXPECT_TRUE(s.wait_journal("demarrage 2 : niveau 12 (analyse) INTROUVABLE"));
    EXPECT_TRUE(s.wait_journal("COUP DE SECOURS"));
    s.finish();
}

TEST(ParexFrontEnd, SlowNeverMovingMachineGivesUpAfterTheBound) {
    struct Case {
        const uint8_t* image;
        const char* journal;
    };
    const Case cases[] = {{kStandIn1, "pas de coup apres MOVE"}, {kStandIn2, "annonce (CLEAR)"}};
    for (const Case& c : cases) {
        UciSession s(c.image);
        s.send("isready");
        s.wait_for("readyok");
        const std::string answer = go_and_wait(s, "position startpos moves e2e4", "go movetime 500");
        EXPECT_EQ(answer.rfind("bestmove ", 0), 0u);
        EXPECT_TRUE(s.wait_journal(c.journal)) << s.journal();
        EXPECT_TRUE(s.wait_journal("pas de coup apres MOVE")) << s.journal();
        EXPECT_TRUE(s.wait_journal("COUP DE SECOURS")) << s.journal();
        s.finish();
    }
}

TEST(ParexFrontEnd, WithoutImageTheSafetyMoveAnswers) {
    if (parex_firmware_slot().present()) GTEST_SKIP() << "the real image is built in";
    UciSession s(nullptr);
    s.send("isready");
    EXPECT_EQ(s.wait_for("readyok"), "readyok");
    const std::string answer = go_and_wait(s, "position startpos", "go movetime 100");
    EXPECT_EQ(answer.rfind("bestmove ", 0), 0u);
    EXPECT_TRUE(has_line(s, "info string image du micrologiciel absente", "par_ex.bin")) << s.journal();
    s.finish();
}

// ROM files (PAREX_ROM) made from the stand-in, which stands for the built-in image in the
// file check: by size, by content, and what is not a file at all.
TEST(ParexRomFile, FilesBySizeAndContent) {
    constexpr const char* kOn = "demarrage 1 : niveau 12 (analyse) regle, instantane garde";
    constexpr const char* kUnreadable = "info string ROM illisible : ";
    constexpr const char* kDiffers =
        "info string ROM differente de celle qui a ete traduite (par_ex.bin attendu)";
    enum class Kind { kFile, kMissing, kFolder };
    struct Case {
        Kind kind;
        size_t size;
        long changed;
        const char* seen;  // in the output, or in the journal when the power-on succeeds
    };
    const Case cases[] = {
        {Kind::kFile, 32768, -1, kOn},
        {Kind::kFile, 40000, -1, kOn},  // only the first 32 KB are read
        {Kind::kFile, 32767, -1, kUnreadable},
        {Kind::kFile, 0, -1, kUnreadable},
        {Kind::kFile, 32768, 0x1234, kDiffers},
        {Kind::kFile, 32768, 0, kDiffers},      // the first byte counts
        {Kind::kFile, 32768, 32767, kDiffers},  // and the last
        {Kind::kMissing, 0, -1, kUnreadable},
        {Kind::kFolder, 0, -1, kUnreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + ": " + std::to_string(c.size) +
                     " bytes, changed at " + std::to_string(c.changed));
        machines::testing::RomFile file("parex_rom");
        std::string path = file.path();
        if (c.kind == Kind::kFile) file.write(kStandIn0, sizeof kStandIn0, c.size, c.changed);
        if (c.kind == Kind::kFolder) path = ::testing::TempDir();
        UciSession s(kStandIn0, {"PAREX_ROM=" + path});
        s.send("isready");
        EXPECT_EQ(s.wait_for("readyok"), "readyok");
        if (c.seen == kOn) {
            EXPECT_TRUE(s.wait_journal(c.seen)) << s.journal();
            EXPECT_EQ(go_and_wait(s, "position startpos moves e2e4"), "bestmove e7e5");
        } else {
            std::string seen;
            for (const std::string& line : s.received())
                if (line.rfind(c.seen, 0) == 0) seen = line;
            EXPECT_EQ(seen, c.seen == kUnreadable ? c.seen + path : std::string(c.seen));
            EXPECT_EQ(go_and_wait(s, "position startpos moves e2e4", "go movetime 300").rfind("bestmove ", 0),
                      0u);
            EXPECT_TRUE(s.wait_journal("COUP DE SECOURS")) << "the machine stays off\n" << s.journal();
            EXPECT_FALSE(contains(s.journal(), "niveau 12 (analyse) regle")) << s.journal();
        }
        if (c.seen == kDiffers) {
            // The digest of the changed image, not the stand-in's, is journalled.
            std::vector<uint8_t> changed(kStandIn0, kStandIn0 + sizeof kStandIn0);
            changed[static_cast<size_t>(c.changed)] ^= 0x01;
            char line[64];
            std::snprintf(line, sizeof line, "ROM differente %016llx",
                          static_cast<unsigned long long>(parex_image_digest(changed.data())));
            EXPECT_TRUE(s.wait_journal(line)) << s.journal();
            EXPECT_NE(parex_image_digest(changed.data()), parex_image_digest(kStandIn0));
        }
        s.finish();
    }
}

// A failed power-on leaves the machine off; the next "isready" tries again, and every try
// is counted: after two unreadable files the first good one is power-on number 3.
TEST(ParexRomFile, EveryTryIsCounted) {
    machines::testing::RomFile file("parex_rom_tries");
    const std::string& path = file.write(kStandIn0, sizeof kStandIn0, 100);
    UciSession s(kStandIn0, {"PAREX_ROM=" + path});
    for (int i = 0; i < 2; ++i) {
        s.send("isready");
        EXPECT_EQ(s.wait_for("info string ROM illisible"), "info string ROM illisible : " + path);
        EXPECT_EQ(s.wait_for("readyok"), "readyok");
    }
    file.write(kStandIn0, sizeof kStandIn0, sizeof kStandIn0);
    s.send("isready");
    EXPECT_EQ(s.wait_for("readyok"), "readyok");
    EXPECT_TRUE(s.wait_journal("demarrage 3 : niveau 12 (analyse) regle, instantane garde")) << s.journal();
    s.send("isready");
    EXPECT_EQ(s.wait_for("readyok"), "readyok");
    EXPECT_EQ(go_and_wait(s, "position startpos moves e2e4"), "bestmove e7e5");
    EXPECT_FALSE(contains(s.journal(), "demarrage 4")) << "powered on once";
    s.finish();
}

// With no image built in and no stand-in, a file has nothing to be compared with.
TEST(ParexRomFile, WithoutABuiltInImageAFileDiffers) {
    if (parex_firmware_slot().built_in().present()) GTEST_SKIP() << "the image is built in";
    machines::testing::RomFile file("parex_rom_alone");
    const std::string& path = file.write(kStandIn0, sizeof kStandIn0, sizeof kStandIn0);
    UciSession s(nullptr, {"PAREX_ROM=" + path});
    s.send("isready");
    EXPECT_EQ(s.wait_for("info string ROM differente"),
              "info string ROM differente de celle qui a ete traduite (par_ex.bin attendu)");
    EXPECT_TRUE(s.wait_journal("fichier ROM " + path + " refuse : aucune image par_ex.bin integree"));
    EXPECT_EQ(go_and_wait(s, "position startpos", "go movetime 300").rfind("bestmove ", 0), 0u);
    s.finish();
}

}  // namespace
}  // namespace brisel::parex::test
