/*
 * Plays scripted UCI conversations against a unit and checks its answers, and in most cases its
 * journal too. Each case builds its own UciSession, sends a position and a go, then waits for the
 * replies; a wait uses up the lines it passes, so the waits have to follow the order in which the
 * unit writes. Where the journal is read, finish comes first, so that the unit's main has returned
 * before the text is searched. The checks are EXPECTs, so a mismatch is recorded and the case runs
 * on to its end.
 */
#include "machines/common/testing/standin_games.h"

#include <gtest/gtest.h>

namespace brisel::machines::testing {

std::string expect_fast_path_game(const SessionUnit& unit, const uint8_t* firmware,
                                  const FastPathGame& game) {
    UciSession s(unit, firmware);
    s.send("position startpos");
    s.send("go movetime 1500");
    EXPECT_EQ(s.wait_for("bestmove"), std::string("bestmove ") + game.first_reply);
    // The unit's own first reply goes back in the move list, followed by e7e5, so this position
    // extends the first by two plies.
    s.send(std::string("position startpos moves ") + game.first_reply + " e7e5");
    s.send("go movetime 1500");
    EXPECT_EQ(s.wait_for("bestmove"), std::string("bestmove ") + game.second_reply);
    s.finish();
    const std::string j = s.journal();
    EXPECT_TRUE(contains(j, "partie remise en place (0 coups) en ")) << j;
    // The first go journals one such line rightfully, so the check is on the count: a second line
    // would mean the game was set up again instead of continued.
    EXPECT_EQ(count_of(j, "partie remise en place"), 1) << "the second go took the fast path\n" << j;
    EXPECT_TRUE(contains(j, "  reflexion : ")) << j;
    // The waits for bestmove have already passed over the info lines, so they are searched in the
    // full list of received lines. Score and PV must stand in the same line.
    bool pv_line = false;
    for (const std::string& line : s.received())
        if (line.rfind("info depth ", 0) == 0 && contains(line, game.score_part) &&
            contains(line, game.pv_part))
            pv_line = true;
    EXPECT_TRUE(pv_line);
    return j;
}

std::string expect_replay_then_stored_game(const SessionUnit& unit, const uint8_t* firmware) {
    UciSession s(unit, firmware);
    // White: e4 e5 Nf3 Be2 O-O, with Black's d5 taken en passant on d6.
    s.send("position startpos moves e2e4 a7a6 e4e5 d7d5 e5d6 a6a5 g1f3 h7h6 f1e2 g7g6 e1g1");
    s.send("go movetime 1000");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove a5a4");
    // Another continuation after the first six moves: the stored game gives slot 6.
    s.send("position startpos moves e2e4 a7a6 e4e5 d7d5 e5d6 a6a5 b1c3");
    s.send("go movetime 1000");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove a5a4");
    s.finish();
    const std::string j = s.journal();
    EXPECT_TRUE(contains(j, "partie remise en place (11 coups) en ")) << j;
    // The second game leaves the first at its seventh move, b1c3 instead of g1f3, so six moves are
    // shared and one is left to enter. The journal line still counts all 7 moves of the game.
    EXPECT_TRUE(contains(j, "partie remise en place (7 coups) en ")) << j;
    EXPECT_FALSE(contains(j, "non pris")) << j;
    return j;
}

std::string expect_fen_set_up_with_black_to_move(const SessionUnit& unit, const uint8_t* firmware) {
    UciSession s(unit, firmware);
    s.send("position fen 4k3/4p3/8/8/8/2n5/4P3/4K3 b - - 0 1");
    s.send("go movetime 1000");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove c3d5");
    s.finish();
    const std::string j = s.journal();
    // The count is 0 because no moves follow the FEN; the words after it tell this set-up from one
    // made from the start position.
    EXPECT_TRUE(contains(j, "partie remise en place (0 coups, depuis une FEN) en ")) << j;
    return j;
}

std::string expect_promotion_to_bishop(const SessionUnit& unit, const uint8_t* firmware) {
    UciSession s(unit, firmware);
    s.send("position fen k7/4P3/8/8/8/8/8/4K3 w - - 0 1");
    s.send("go movetime 800");
    // The whole line is compared, so an answer without its fifth character, e7e8 alone, fails too.
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove e7e8b");
    s.finish();
    return s.journal();
}

std::string expect_book_reply_at_depth_zero(const SessionUnit& unit, const uint8_t* book_firmware) {
    UciSession s(unit, book_firmware);
    s.send("position startpos moves e2e4");
    s.send("go movetime 1000");
    // This wait must come before the one for bestmove, which would use up the info line. It takes
    // the first line that begins with info, so the depth 0 line has to be the first of them.
    const std::string info = s.wait_for("info");
    // rfind with position 0 gives 0 only when the line begins with this text; the time that
    // follows is left open.
    EXPECT_EQ(info.rfind("info depth 0 score cp 0 time ", 0), 0u) << info;
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove a7a6");
    s.finish();
    const std::string j = s.journal();
    EXPECT_TRUE(contains(j, "  livre : ")) << j;
    return j;
}

std::string expect_fallback_after_one_retry(const SessionUnit& unit, const uint8_t* silent_firmware) {
    UciSession s(unit, silent_firmware);
    s.send("position startpos");
    // Without a limit, so that the waits after ENT and the retry have all the time they take.
    s.send("go infinite");
    s.send("stop");
    // The wait uses a short prefix and the check the full line, so a change in the rest of the
    // wording shows up as a mismatch instead of a long timeout.
    EXPECT_EQ(s.wait_for("info string coup de secours"),
              "info string coup de secours (premier coup legal) : la machine n'a pas repondu");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove b1c3");
    s.finish();
    const std::string j = s.journal();
    EXPECT_EQ(count_of(j, "pas de coup apres ENT"), 2) << j;
    EXPECT_TRUE(contains(j, "pas de coup : nouvel essai, partie remise en place")) << j;
    return j;
}

std::string expect_spoilt_replay_fails(const SessionUnit& unit, const uint8_t* spoiling_firmware,
                                       const char* failure, const char* dump) {
    UciSession s(unit, spoiling_firmware);
    s.send("position startpos moves e2e4 e7e5 g1f3");
    s.send("go movetime 300");
    EXPECT_EQ(s.wait_for("info string echiquier"),
              "info string echiquier de la machine different de la partie");
    EXPECT_EQ(s.wait_for("bestmove").rfind("bestmove ", 0), 0u);
    s.finish();
    const std::string j = s.journal();
    // The two attempts of one set-up each journal the failure; more than two are accepted, in case
    // the set-up is tried again.
    EXPECT_GE(count_of(j, failure), 2) << j;
    if (dump != nullptr) {
        // The text after the label keeps it from matching a longer label that begins the same way.
        EXPECT_GE(count_of(j, std::string("  afficheur ") + dump + " : ["), 2) << j;
    }
    EXPECT_TRUE(contains(j, "remise en place ratee, essai 1 : machine rallumee")) << j;
    EXPECT_TRUE(contains(j, "remise en place ratee, essai 2 : machine rallumee")) << j;
    EXPECT_FALSE(contains(j, "partie remise en place (3 coups)")) << j;
    return j;
}

std::string expect_refused_set_up_falls_back(const SessionUnit& unit, const uint8_t* refusing_firmware) {
    UciSession s(unit, refusing_firmware);
    s.send("position fen 4k3/4p3/8/8/8/8/4P3/4K3 w - - 0 1");
    s.send("go movetime 300");
    EXPECT_EQ(s.wait_for("info string echiquier"),
              "info string echiquier de la machine different de la partie");
    // White has only a king on e1 and a pawn on e2, so a move from e1 is a king move; its target
    // is left open.
    EXPECT_EQ(s.wait_for("bestmove").rfind("bestmove e1", 0), 0u);
    s.finish();
    const std::string j = s.journal();
    EXPECT_TRUE(contains(j, "remise en place ratee, essai 2 : machine rallumee")) << j;
    return j;
}

void expect_unreadable_fen_and_illegal_moves(const SessionUnit& unit, const uint8_t* firmware) {
    UciSession s(unit, firmware);
    s.send("position fen 8/8/8/8/8/8/8/8 w - - 0 1 moves e2e4");
    s.send("go movetime 100");
    EXPECT_EQ(s.wait_for("info string"), "info string position FEN illisible");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove 0000");
    // The session goes on after the unreadable FEN, so this also checks that a new position is
    // still taken. e2e5 is well formed, but no pawn moves three squares.
    s.send("position startpos moves e2e5");
    s.send("go movetime 100");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove 0000");
}

}  // namespace brisel::machines::testing
