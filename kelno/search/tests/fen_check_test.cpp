// The check of FEN text from outside: every refusal with its reason, and acceptance of
// positions that can be searched.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "kelno/search/fen_check.h"
#include "test_support.h"

namespace kelno {
namespace {

// One text that must be refused. The flag matters for the castling letters: with chess960 set,
// 'KH' names the rook on h1 twice, once by side and once by file.
struct Refusal {
    const char* fen;
    bool chess960;
    const char* reason;  // a part of the message
};

// The check rows turn on the side to move: with Black to move, a black rook on h1 facing the king
// on e1 means that White has just moved and is still in check. In the en passant rows, d6 with
// White to move needs a black pawn on d5 and both d6 and d7 empty, so a pawn on d7 or a knight on
// d6 is refused.
TEST(FenCheck, RefusesWithAClearReason) {
    const Refusal cases[] = {
        // structure
        {"", false, "0 champs"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 extra", false, "7 champs"},
        {"4k3/8/8/8/8/8/4K3 w - - 0 1", false, "placement incomplet"},
        {"4k3/8/8/8/8/8/8/8/4K3 w - - 0 1", false, "plus de 8 rangees"},
        {"4k4/8/8/8/8/8/8/4K3 w - - 0 1", false, "plus de 8 cases"},
        {"4k2/8/8/8/8/8/8/4K3 w - - 0 1", false, "rangee 8 de 7 cases"},
        {"4k3/8/8/8/8/8/8/4X3 w - - 0 1", false, "caractere 'X'"},
        {"4k3/8/8/8/8/8/8/4K3 x - - 0 1", false, "trait 'x'"},
        {"4k3/8/8/8/8/8/8/4K3 w - - a 1", false, "compteur 'a'"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 -1", false, "compteur '-1'"},
        // kings
        {"8/8/8/8/8/8/8/4K3 w - - 0 1", false, "un roi par camp (blancs 1, noirs 0)"},
        {"4k3/8/8/8/8/8/8/8 w - - 0 1", false, "blancs 0, noirs 1"},
        {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", false, "blancs 2, noirs 1"},
        // material
        {"qqqqkqqq/qqqqqqqq/8/8/8/Q7/QQQQQQQQ/QQQQKQQQ w - - 0 1", false, "33 pieces (32 au plus)"},
        {"4k3/8/8/8/8/8/8/P3K3 w - - 0 1", false, "pion sur la rangee 1"},
        {"p3k3/8/8/8/8/8/8/4K3 w - - 0 1", false, "pion sur la rangee 8"},
        // the side that just moved left its king in check
        {"4k3/8/8/8/8/8/8/4K2r b - - 0 1", false, "(blancs) est en echec"},
        {"4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", false, "noirs) est en echec"},
        // castling letters
        {"4k3/8/8/8/8/8/8/4K2R w X - 0 1", false, "lettre de roque 'X'"},
        {"4k3/8/8/8/8/8/8/4K2R w KK - 0 1", false, "donne deux fois"},
        {"4k3/8/8/8/8/8/8/4K2R w KH - 0 1", true, "donne deux fois"},
        // en passant
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d5 0 1", false, "case en passant 'd5'"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d3 0 1", false, "impossible avec ce trait"},
        {"4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1", false, "sans le pion"},
        {"4k3/3p4/8/3pP3/8/8/8/4K3 w - d6 0 1", false, "cases du double pas occupees"},
        {"4k3/8/3n4/3pP3/8/8/8/4K3 w - d6 0 1", false, "cases du double pas occupees"},
        {"4k3/8/8/8/8/8/8/4K3 w - e9 0 1", false, "case en passant 'e9'"},
    };
    // The expectations do not stop the loop, so one run reports every row that fails.
    for (const Refusal& c : cases) {
        const FenCheck verdict = check_fen(c.fen, c.chess960);
        EXPECT_FALSE(verdict.accepted) << c.fen;
        // A reverse search from position 0 can match only at the start, which makes this a test of
        // the prefix.
        EXPECT_EQ(verdict.reason.rfind("FEN refusee : ", 0), 0u) << verdict.reason;
        // Only a fragment is compared, so the rest of the message is free to change, but the
        // fragments themselves tie the wording and the counts, such as the 33 pieces of the
        // crowded board.
        EXPECT_NE(verdict.reason.find(c.reason), std::string::npos) << c.fen << " -> " << verdict.reason;
    }
}

// Covers the tolerated forms too: the two counters may be missing and fields may be separated by
// several spaces. The square e3 after the first pawn move is accepted although no black pawn
// stands ready to capture there.
TEST(FenCheck, AcceptsSearchablePositions) {
    for (const char* fen :
         {test::start_fen, "4k3/8/8/8/8/8/8/4K3 w - -", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
          "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
          "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "4k3/8/8/8/8/8/8/4K3   w   -   -   5   40"}) {
        const FenCheck verdict = check_fen(fen, false);
        EXPECT_TRUE(verdict.accepted) << fen << " -> " << verdict.reason;
        EXPECT_TRUE(verdict.reason.empty());
    }
    // In chess960 the letters may name the rook's file: 'HF' stands for the rooks on h1 and f1
    // around the king on g1. The last position has two rooks on the king's right and still accepts
    // a plain 'K'.
    for (const char* fen :
         {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
          "1r1k2r1/8/8/8/8/8/8/R1K1R3 w EAgb - 0 1", "4k3/8/8/8/8/8/8/1R2K1RR w KQ - 0 1"}) {
        const FenCheck verdict = check_fen(fen, true);
        EXPECT_TRUE(verdict.accepted) << fen << " -> " << verdict.reason;
    }
}

// A castling letter whose king or rook is not on its square grants nothing: the position is
// searched without that right, the letter is named in the note, and the FEN handed to the
// position code no longer has it. In standard chess a king and rook off their squares
// cannot castle; in chess960 the letters kept stay as they were given.
TEST(FenCheck, LeavesOutCastlingRightsItCannotUse) {
    // The third field is the whole FEN expected back. A field that loses all its letters becomes
    // '-', while 'EHA' with the king on e1 loses only its first letter and becomes 'HA'.
    struct Case {
        const char* fen;
        bool chess960;
        const char* read;
        const char* note;  // a part of the note
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w K - 0 1", false, "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "roque 'K' ignore (sans sa tour)"},
        {"4k3/8/8/8/8/8/8/R4K2 w Q - 0 1", false, "4k3/8/8/8/8/8/8/R4K2 w - - 0 1",
         "roque 'Q' ignore (sans roi et tour sur leurs cases de depart)"},
        {"4k3/8/8/8/8/8/8/4K1R1 w K - 0 1", false, "4k3/8/8/8/8/8/8/4K1R1 w - - 0 1",
         "roque 'K' ignore (sans roi et tour"},
        {"4k3/8/8/8/8/8/4K3/7R w K - 0 1", false, "4k3/8/8/8/8/8/4K3/7R w - - 0 1",
         "roque 'K' ignore (sans roi sur sa rangee de depart)"},
        {"1r1k2r1/8/8/8/8/8/8/R1K1R3 w EAgb - 0 1", false, "1r1k2r1/8/8/8/8/8/8/R1K1R3 w - - 0 1",
         "roque 'E' ignore (sans roi et tour sur leurs cases de depart), roque 'A' ignore"},
        {"4k2r/8/8/8/8/8/8/4K3 w q - 0 1", true, "4k2r/8/8/8/8/8/8/4K3 w - - 0 1", "roque 'q' ignore (sans sa tour)"},
        {"4k3/8/8/8/8/8/8/4K2R w GH - 0 1", true, "4k3/8/8/8/8/8/8/4K2R w H - 0 1", "roque 'G' ignore (sans sa tour)"},
        {"4k3/8/8/8/8/8/8/R3K2R w EHA - 0 1", true, "4k3/8/8/8/8/8/8/R3K2R w HA - 0 1",
         "roque 'E' ignore (sans sa tour)"},
    };
    for (const Case& c : cases) {
        const FenCheck verdict = check_fen(c.fen, c.chess960);
        // Stops the test here on a refusal, since the checks below need the rewritten FEN.
        ASSERT_TRUE(verdict.accepted) << c.fen << " -> " << verdict.reason;
        EXPECT_EQ(verdict.fen, c.read) << c.fen;
        EXPECT_EQ(verdict.note.rfind("FEN : ", 0), 0u) << verdict.note;
        EXPECT_NE(verdict.note.find(c.note), std::string::npos) << c.fen << " -> " << verdict.note;
        Position pos;
        StateInfo st;
        // Loads the rewritten FEN and writes it out again. The texts agree only if the position
        // code grants exactly the rights that were kept and prints them with the same letters in
        // the same order, so a right dropped from the text but still granted would show here.
        pos.set_from_fen(verdict.fen, c.chess960, &st);
        EXPECT_EQ(pos.to_fen(), verdict.fen) << c.fen;
    }
}

TEST(FenCheck, AcceptsEverySuiteLine) {
    std::ifstream in(std::string(BRISEL_TESTDATA_DIR) + "/chess/perftsuite.epd");
    // A missing data file skips the test instead of failing it.
    if (!in) GTEST_SKIP() << "perftsuite.epd not found under " << BRISEL_TESTDATA_DIR << "/chess";
    std::string line;
    while (std::getline(in, line)) {
        // The position is the part before the first semicolon; a line without one is taken whole.
        // An empty line would reach the check as an empty text, which is refused, so the file must
        // not contain any.
        const std::string fen = line.substr(0, line.find(';'));
        const FenCheck verdict = check_fen(fen, false);
        EXPECT_TRUE(verdict.accepted) << fen << " -> " << verdict.reason;
    }
}

}  // namespace
}  // namespace kelno
