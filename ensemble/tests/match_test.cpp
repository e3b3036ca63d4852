// End to end: the engine executable in complete games against itself, driven over UCI as
// a tournament manager would, and fed bad input and "quit" at awkward moments.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ensemble/tests/engine_process.h"
#include "platform/process.h"
#include "toolkit/fen.h"
#include "toolkit/rules.h"

namespace brisel::ensemble {
namespace {

using testing::EngineProcess;
using testing::scratch_path;

double seconds_now() {
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

std::vector<std::string> file_lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool handshake(EngineProcess& e) {
    e.send("uci");
    if (!e.wait_for("uciok", 30)) return false;
    e.send("isready");
    return e.wait_for("readyok", 60);
}

struct TimeControl {
    int base_ms = 0, inc_ms = 0;  // clock with increment
    int movetime_ms = 0;          // or a fixed time per move
};

struct GameOutcome {
    std::string end;  // "mate", "stalemate", "repetition", "fifty", "material", "length"
    int plies = 0;
    std::string fault;  // empty when the game was played correctly
};

std::string board_key(const toolkit::RulesBoard& b) {
    std::string key(reinterpret_cast<const char*>(b.squares), 64);
    key += static_cast<char>(b.side);
    key += static_cast<char>(b.castling);
    key += static_cast<char>(b.ep_square);
    return key;
}

bool insufficient_material(const toolkit::RulesBoard& b) {
    int minors = 0;
    for (int sq = 0; sq < 64; ++sq) {
        int p = b.squares[sq] < 0 ? -b.squares[sq] : b.squares[sq];
        if (p == 1 || p == 4 || p == 5) return false;
        if (p == 2 || p == 3) ++minors;
    }
    return minors <= 1;
}

// What a move may exceed its clock by, by the engine's own count too: a loaded machine
// leaves a process unrun for up to about a second, and the engine counts that time as
// used. The clock is still charged the whole count, so an engine that overruns its plan
// runs out all the same.
constexpr double kLoadedMachineGrace = 1.0;

// Openings the games start from, as a tournament manager's book would give them.
const char* const kOpenings[] = {
    "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6",
    "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6",
    "c2c4 e7e5 b1c3 g8f6 g2g3 d7d5",
    "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6",
};

// One game between two engines from an opening; White is engines[0].
GameOutcome play_game(EngineProcess* engines[2], const TimeControl& tc, int max_plies, const char* opening) {
    GameOutcome out;
    toolkit::RulesBoard board;
    toolkit::rules_init(&board);
    std::string moves;
    std::map<std::string, int> seen;
    char book[128];
    std::snprintf(book, sizeof book, "%s", opening);
    for (char* m = std::strtok(book, " "); m != nullptr; m = std::strtok(nullptr, " ")) {
        toolkit::RulesMove move;
        if (!toolkit::rules_find_move(&board, m, &move)) return out.fault = "bad opening", out;
        toolkit::rules_make_move(&board, &move);
        moves += std::string(" ") + m;
    }
    seen[board_key(board)] = 1;
    int fifty = 0;
    double clock[2] = {tc.base_ms / 1000.0, tc.base_ms / 1000.0};
    double latency[2] = {0.0, 0.0};
    for (int i = 0; i < 2; ++i) engines[i]->send("ucinewgame");
    for (;;) {
        toolkit::RulesMove list[toolkit::rules_move_list_room];
        if (toolkit::rules_generate_moves(&board, list) == 0) {
            int king = board.side ? 6 : -6, sq = 0;
            while (sq < 64 && board.squares[sq] != king) ++sq;
            out.end = toolkit::rules_square_attacked(&board, sq, board.side ? 0 : 1) ? "mate" : "stalemate";
            return out;
        }
        if (fifty >= 100) return out.end = "fifty", out;
        if (insufficient_material(board)) return out.end = "material", out;
        if (out.plies >= max_plies) return out.end = "length", out;
        int side = board.side ? 0 : 1;  // index of the engine to move
        EngineProcess& e = *engines[side];
        e.send("position startpos" + (moves.empty() ? std::string() : " moves" + moves));
        char go[128];
        if (tc.movetime_ms > 0) {
            std::snprintf(go, sizeof go, "go movetime %d", tc.movetime_ms);
        } else {
            std::snprintf(go, sizeof go, "go wtime %d btime %d winc %d binc %d",
                          static_cast<int>(clock[0] * 1000), static_cast<int>(clock[1] * 1000), tc.inc_ms,
                          tc.inc_ms);
        }
        // The pipe and scheduling latency of this engine, measured while it is idle; a
        // loaded machine adds it to every answer, and the engine cannot help it.
        double ping = e.ping(30.0);
        if (ping < 0) return out.fault = "no readyok", out;
        latency[side] = std::max(latency[side], ping);
        std::size_t from = e.transcript().size();
        double t0 = seconds_now();
        e.send(go);
        double limit = tc.movetime_ms > 0 ? tc.movetime_ms / 1000.0 : clock[side];
        std::string line;
        if (!e.wait_for("bestmove", limit + 10.0 + latency[side], &line))
            return out.fault = "no bestmove", out;
        platform::testing::MoveClock timing;
        timing.wall_s = seconds_now() - t0;
        timing.own_s = platform::testing::last_info_time_ms(e.transcript(), from) / 1000.0;
        timing.latency_s = latency[side];
        // A fixed move time may be overrun by the answer's way out (half a second); a clock
        // by nothing beyond the latency.
        timing.clock_left_s = tc.movetime_ms > 0 ? limit + 0.5 : clock[side];
        out.fault = platform::testing::clock_fault(timing, kLoadedMachineGrace);
        if (!out.fault.empty()) return out;
        if (tc.movetime_ms == 0) clock[side] += tc.inc_ms / 1000.0 - platform::testing::clock_charge(timing);
        std::string text = line.substr(std::strlen("bestmove"));
        text = text.substr(text.find_first_not_of(' ') == std::string::npos ? text.size()
                                                                            : text.find_first_not_of(' '));
        text = text.substr(0, text.find(' '));
        toolkit::RulesMove move;
        if (!toolkit::rules_find_move(&board, text.c_str(), &move))
            return out.fault = "illegal move " + text + " after" + moves, out;
        bool reset =
            board.squares[move.to] != 0 || board.squares[move.from] == 1 || board.squares[move.from] == -1;
        toolkit::rules_make_move(&board, &move);
        fifty = reset ? 0 : fifty + 1;
        moves += " " + text;
        ++out.plies;
        if (++seen[board_key(board)] >= 3) return out.end = "repetition", out;
    }
}

void self_play(const std::string& name, const TimeControl& tc, int games, int max_plies) {
    std::string journal = scratch_path(name + "_journal.txt");
    EngineProcess white(name + "_w", journal);
    EngineProcess black(name + "_b", "");
    ASSERT_TRUE(white.started() && black.started());
    ASSERT_TRUE(handshake(white));
    ASSERT_TRUE(handshake(black));
    EngineProcess* engines[2] = {&white, &black};
    for (int g = 0; g < games; ++g) {
        if (g % 2 == 1) std::swap(engines[0], engines[1]);
        GameOutcome outcome = play_game(engines, tc, max_plies, kOpenings[g % 4]);
        EXPECT_EQ(outcome.fault, "") << "game " << g << " after " << outcome.plies << " plies";
        EXPECT_GT(outcome.plies, 0);
        std::printf("game %d: %s after %d plies\n", g, outcome.end.c_str(), outcome.plies);
        if (!outcome.fault.empty()) break;
    }
    white.send("quit");
    black.send("quit");
    EXPECT_EQ(white.finish(), 0);
    EXPECT_EQ(black.finish(), 0);
    std::vector<std::string> lines = file_lines(journal);
    ASSERT_FALSE(lines.empty()) << journal;
    bool move_line = false;
    for (const std::string& l : lines) move_line |= l.find(" coup [") != std::string::npos;
    EXPECT_TRUE(move_line);
    EXPECT_NE(lines.back().find("< quit"), std::string::npos) << lines.back();
}

TEST(Match, SelfPlayAtAFastClockWithIncrement) {
#if defined(BRISEL_SANITIZED)
    // Under instrumentation the judge costs several times its native time outside the search
    // it is given, so a clock game measures the instrumentation, not the time plan.
    GTEST_SKIP() << "clock games are played by the native and Windows builds";
#endif
    self_play("clock", TimeControl{3000, 50, 0}, 2, 160);
}

TEST(Match, SelfPlayWithMovetime) {
#if defined(BRISEL_SANITIZED)
    GTEST_SKIP() << "timed games are played by the native and Windows builds";
#endif
    self_play("movetime", TimeControl{0, 0, 200}, 1, 120);
}

TEST(Match, SlowLongerGamesAtAFastClock) { self_play("clock_long", TimeControl{10000, 100, 0}, 4, 400); }

// A limit below the judge's usual 100 ms floor still has the judge search what is left of
// it: a mate in one is played at clocks of 600 and 300 ms without increment, at "movetime
// 50" and at a "movetime" whose clock allows less, and the judge's time (its "Kelno 18" line
// says how much) stays within the limit.
TEST(Match, ShortLimitsStillHaveTheJudgeSearch) {
    std::string journal = scratch_path("short_limits_journal.txt");
    EngineProcess e("short_limits", journal);
    ASSERT_TRUE(handshake(e));
    struct Case {
        const char* go;
        int least_ms, most_ms;  // most: the limit less the report's reserve
    } cases[] = {
        {"go wtime 600 btime 600", 10, 58 - 15},
        {"go btime 600 wtime 600 winc 0 binc 0", 10, 58 - 15},
        {"go movetime 50", 10, 50 - 15},
        {"go wtime 300 btime 300", 1, 23 - 15},
        {"go movetime 3000 wtime 300 btime 300", 1, 23 - 15},
    };
    for (const auto& c : cases) {
        e.send("position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
        e.send(c.go);
        std::string judge, best;
        ASSERT_TRUE(e.wait_for("info string   Kelno 18 : ", 30, &judge)) << c.go;
        ASSERT_TRUE(e.wait_for("bestmove", 30, &best)) << c.go;
        EXPECT_EQ(best, "bestmove d1d8") << c.go;
        std::size_t at = judge.rfind(" (");
        ASSERT_NE(at, std::string::npos) << judge;
        int ms = std::atoi(judge.c_str() + at + 2);
        EXPECT_GE(ms, c.least_ms) << judge;
        EXPECT_LE(ms, c.most_ms) << judge;
    }
    e.send("quit");
    EXPECT_EQ(e.finish(), 0);
}

// Nothing the interface sends ends the engine: it still answers afterwards.
TEST(Match, BadInputNeverEndsTheEngine) {
    std::string journal = scratch_path("bad_journal.txt");
    EngineProcess e("bad", journal);
    ASSERT_TRUE(handshake(e));
    const std::vector<std::string> lines = {
        "hello",
        "Go",
        "gox",
        "setoption name TempsCible value nan",
        "setoption name Vitesse value inf",
        "setoption name",
        "position fen",
        "position fen 9/8/8/8/8/8/8/K6k w",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves e2e5",
        "position startpos moves e2e4 e7e5 a1a8",
        "go wtime abc btime -1 winc 99999999999",
        "go movestogo -1",
        "go movetime 0",
        "\xff\xfe\x01 \x7f",
        std::string(20000, 'x'),
        "position startpos moves " + std::string(20000, 'e'),
        "position fen " + std::string(20000, '8'),
        "go " + std::string(20000, '1'),
    };
    for (const std::string& l : lines) e.send(l);
    e.send("position startpos moves e2e4");
    e.send("go movetime 100");
    std::string best;
    // Every "go" above is answered: the three that can be read, and the 20,000-character
    // one, which is discarded whole like the other over-long lines (no piece of them runs
    // as a command) and answered "bestmove 0000"; the last with a legal reply to e2e4.
    int answers = 0;
    double end = seconds_now() + 60;
    while (seconds_now() < end && e.wait_for("bestmove", end - seconds_now(), &best)) {
        ++answers;
        if (answers == 5) break;
    }
    EXPECT_EQ(answers, 5);
    toolkit::RulesBoard board;
    toolkit::rules_init(&board);
    toolkit::RulesMove move;
    toolkit::rules_find_move(&board, "e2e4", &move);
    toolkit::rules_make_move(&board, &move);
    EXPECT_TRUE(toolkit::rules_find_move(&board, best.substr(9).c_str(), &move)) << best;
    e.send("isready");
    EXPECT_TRUE(e.wait_for("readyok", 30));
    e.send("quit");
    EXPECT_EQ(e.finish(), 0);
    EXPECT_TRUE(file_lines(journal).size() > 10);
}

// A "position" line too long to be read is refused, never left to the position before
// it: the next "go" says why and answers "bestmove 0000" without playing; the lines around
// it are all answered, and the next readable position plays again. A "go" too long to be
// read is told at once and still gets its "bestmove".
TEST(Match, OverLongPositionIsRefusedAndOverLongGoAnswered) {
    std::string journal = scratch_path("long_position_journal.txt");
    EngineProcess e("long_position", journal);
    ASSERT_TRUE(handshake(e));
    // Read whole, this would be the start position after 1. e4 e5 (a padded move list).
    const std::string long_line = "position startpos moves e2e4" + std::string(9000, ' ') + "e7e5";
    const std::string length = std::to_string(long_line.size());
    e.send("position startpos moves e2e4");
    e.send(long_line);
    e.send("isready");
    e.send("go movetime 100");
    std::string line;
    ASSERT_TRUE(e.wait_for("readyok", 60));
    ASSERT_TRUE(e.wait_for("info string position refusee", 60, &line));
    EXPECT_EQ(line, "info string position refusee : ligne de " + length +
                        " caracteres, une ligne en tient au plus 8191");
    ASSERT_TRUE(e.wait_for("bestmove", 60, &line));
    EXPECT_EQ(line, "bestmove 0000");
    // A "ucinewgame" does not bring the old position back either.
    e.send("ucinewgame");
    e.send("go movetime 100");
    ASSERT_TRUE(e.wait_for("bestmove", 60, &line));
    EXPECT_EQ(line, "bestmove 0000");
    e.send("position fen 4k3/8/8/8/8/8/8/4K3 b - - 0 1");
    e.send("go movetime 100");
    ASSERT_TRUE(e.wait_for("bestmove", 60, &line));
    toolkit::RulesBoard board;
    ASSERT_EQ(toolkit::rules_read_fen_text(&board, "4k3/8/8/8/8/8/8/4K3 b - - 0 1", nullptr), 1);
    toolkit::RulesMove move;
    EXPECT_TRUE(toolkit::rules_find_move(&board, line.substr(9).c_str(), &move)) << line;
    const std::string long_go = "go movetime 100" + std::string(9000, ' ') + "depth 2";
    e.send(long_go);
    ASSERT_TRUE(e.wait_for("info string ligne recue", 60, &line));
    EXPECT_EQ(line, "info string ligne recue de " + std::to_string(long_go.size()) +
                        " caracteres (plus de 8191) : ignoree entiere");
    ASSERT_TRUE(e.wait_for("bestmove", 60, &line));
    EXPECT_EQ(line, "bestmove 0000");
    e.send("isready");
    EXPECT_TRUE(e.wait_for("readyok", 30));
    e.send("quit");
    EXPECT_EQ(e.finish(), 0);
    bool discarded = false, marked = false;
    for (const std::string& l : file_lines(journal)) {
        discarded |= l.find("ligne recue de " + length + " caracteres (plus de 8191) : ignoree entiere") !=
                     std::string::npos;
        marked |= l.find("< position (ligne de " + length + " caracteres, ignoree)") != std::string::npos;
    }
    EXPECT_TRUE(discarded);
    EXPECT_TRUE(marked);
}

// BRISEL_CIBLE gives the target within the option's range, or is refused, with a journal
// line either way.
TEST(Match, TargetFromTheEnvironmentStaysInRange) {
    struct Case {
        const char* value;
        const char* announced;
        const char* journal;
    } cases[] = {
        {"30", "default 30 ", nullptr},
        {"3", "default 5 ", "BRISEL_CIBLE 3 hors des bornes (5 a 600), 5 s retenu"},
        {"1000", "default 600 ", "BRISEL_CIBLE 1000 hors des bornes (5 a 600), 600 s retenu"},
        {"inf", "default 15 ", "BRISEL_CIBLE refuse : inf n'est pas un nombre, 15 s garde"},
        {"abc", "default 15 ", "BRISEL_CIBLE refuse : abc n'est pas un nombre, 15 s garde"},
    };
    for (const auto& c : cases) {
        std::string journal = scratch_path(std::string("target_") + c.value + ".txt");
        EngineProcess e(std::string("target_") + c.value, journal, c.value);
        e.send("uci");
        std::string option;
        EXPECT_TRUE(e.wait_for("option name TempsCible", 30, &option)) << c.value;
        EXPECT_NE(option.find(c.announced), std::string::npos) << option;
        e.send("quit");
        EXPECT_EQ(e.finish(), 0);
        bool found = c.journal == nullptr;
        for (const std::string& l : file_lines(journal))
            found |= c.journal != nullptr && l.find(c.journal) != std::string::npos;
        EXPECT_TRUE(found) << c.value;
    }
    platform::env_set("BRISEL_CIBLE", "15");
}

// "quit" read while a move runs ends the process at once, cleanly; so does the end of input.
TEST(Match, QuitDuringAnInfiniteMoveAndEndOfInputEndCleanly) {
    std::string journal = scratch_path("quit_journal.txt");
    {
        EngineProcess e("quit", journal);
        ASSERT_TRUE(handshake(e));
        e.send("go infinite");
        e.wait_for("info depth", 30);
        e.send("quit");
        double t0 = seconds_now();
        EXPECT_EQ(e.finish(), 0);
        EXPECT_LT(seconds_now() - t0, 10.0);
        std::vector<std::string> lines = file_lines(journal);
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find("< quit"), std::string::npos) << lines.back();
    }
    {
        EngineProcess e("eof", "");
        ASSERT_TRUE(handshake(e));
        e.send("go infinite");
        EXPECT_EQ(e.finish(), 0);  // the end of input stops the move and ends the engine
    }
}

// "quit" behind many queued moves ends the process in seconds: the move in progress stops,
// and the moves queued before the "quit" are each answered without a search. A hundred
// moves of two seconds (a judgement of a second each, were they searched) would take
// minutes.
TEST(Match, QuitBehindQueuedMovesEndsTheProcessPromptly) {
    EngineProcess e("quit_queued", scratch_path("quit_queued_journal.txt"));
    ASSERT_TRUE(handshake(e));
    std::string burst;
    for (int i = 0; i < 100; ++i) burst += "go movetime 2000\n";
    const double t0 = seconds_now();
    e.send_raw(burst + "quit\n");
    EXPECT_TRUE(e.wait_for("bestmove", 30));
    EXPECT_EQ(e.finish(), 0);
    EXPECT_LT(seconds_now() - t0, 30.0);
}

// Conversations as a GUI holds them, written all at once into the engine's input: every
// command before a "quit" is answered, "isready" during a move is answered at once, no
// line is lost however many arrive during a move, and an over-long line is discarded
// whole. Each case lists the answers expected in order; the engine then ends with 0.
TEST(Match, ProtocolConversationsLoseNoAnswer) {
    std::string flood;
    for (int i = 0; i < 600; ++i) flood += "position startpos moves e2e4\n";
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> answers;  // prefixes, in order
        std::string then;                  // sent after the answers, before the end
    } cases[] = {
        {"uci_isready_quit", "uci\nisready\nquit\n", {"uciok", "readyok"}, ""},
        {"isready_in_move", "isready\ngo infinite\nisready\n", {"readyok", "readyok"}, "stop"},
        {"flood",
         "isready\ngo infinite\n" + flood + "stop\nposition startpos\ngo movetime 100\nquit\n",
         {"readyok", "bestmove", "bestmove"},
         ""},
        {"long_line",
         "isready\n" + std::string(8191, 'a') + "quit\nisready\n",
         {"readyok", "readyok"},
         "quit"},
        {"quit_in_move", "isready\ngo infinite\nquit\n", {"readyok", "bestmove"}, ""},
        // Read by their first word, as every command is.
        {"stop_now_in_move", "isready\ngo infinite\nstop now\n", {"readyok", "bestmove"}, "quit"},
        {"quit_now_in_move", "isready\ngo infinite\nquit now\n", {"readyok", "bestmove"}, ""},
    };
    for (const Case& c : cases) {
        EngineProcess e(c.name, scratch_path(std::string(c.name) + "_journal.txt"));
        e.send_raw(c.input);
        for (const std::string& answer : c.answers) {
            std::string line;
            ASSERT_TRUE(e.wait_for(answer, 60, &line)) << c.name << ": no " << answer;
        }
        if (c.name == std::string("isready_in_move")) {
            // The second "readyok" came while the move ran: no "bestmove" before it.
            for (const std::string& l : e.transcript()) EXPECT_NE(l.rfind("bestmove", 0), 0u) << c.name;
        }
        if (!c.then.empty()) e.send(c.then);
        if (c.then == "stop") {
            EXPECT_TRUE(e.wait_for("bestmove", 60)) << c.name;
        }
        EXPECT_EQ(e.finish(), 0) << c.name;
    }
}

}  // namespace
}  // namespace brisel::ensemble
