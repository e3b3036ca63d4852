// The kelno executable driven as a GUI drives it: the handshake, options of every kind,
// positions, every kind of "go", ponder and ponderhit, stop and quit; bad input is
// answered and never ends the engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "kelno/engine/tests/uci_process.h"
#include "kelno/engine/uci_loop.h"
#include "kelno/search/movegen.h"
#include "kelno/search/position.h"
#include "kelno/search/evaluation.h"
#include "kelno/search/history.h"
#include "kelno/search/searcher.h"
#include "kelno/search/uci_text.h"
#include "platform/memory/large_pages.h"

namespace kelno::testing {
namespace {

// The engine's start-up (networks, tables, threads) takes a few seconds alone and many more
// on a loaded machine, with the sanitizers or under wine. Waits that include it get this
// bound; the waits of the tests themselves then time only what they test.
constexpr double kStartUpSeconds = 180;

class UciSession : public ::testing::Test {
  protected:
    void SetUp() override {
        engine =
            std::make_unique<UciProcess>(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(engine->started());
        engine->send("isready");
        ASSERT_TRUE(engine->wait_for("readyok", kStartUpSeconds)) << "the engine did not start";
    }
    void TearDown() override {
        if (engine) {
            engine->send("quit");
            EXPECT_EQ(engine->finish(), 0);
        }
    }

    // Sends a "go" and returns its bestmove line.
    std::string best_move_of(const std::string& go, double timeout_s = 30) {
        engine->send(go);
        std::string line;
        EXPECT_TRUE(engine->wait_for("bestmove", timeout_s, &line)) << go;
        return line;
    }

    void expect_alive() {
        engine->send("isready");
        EXPECT_TRUE(engine->wait_for("readyok", 30));
    }

    // The move of a bestmove line, checked to be legal in the position.
    static void expect_legal(const std::string& fen, const std::vector<std::string>& moves,
                             const std::string& line) {
        std::istringstream words(line);
        std::string word, move;
        words >> word >> move;
        ASSERT_EQ(word, "bestmove") << line;
        std::deque<StateInfo> states(1);
        Position pos;
        pos.set_from_fen(fen, false, &states.back());
        for (const std::string& m : moves) {
            states.emplace_back();
            pos.make_move_unrecorded(uci_text_to_move(pos, m), states.back());
        }
        EXPECT_NE(uci_text_to_move(pos, move), PackedMove::none()) << line;
    }

    std::unique_ptr<UciProcess> engine;
};

constexpr const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST_F(UciSession, HandshakeDeclaresTheTwentyOptions) {
    engine->send("uci");
    std::string line;
    ASSERT_TRUE(engine->read_line(&line, 30));
    EXPECT_EQ(line, "id name Kelno 18");
    ASSERT_TRUE(engine->read_line(&line, 5));
    EXPECT_EQ(line.rfind("id author ", 0), 0u);
    ASSERT_TRUE(engine->read_line(&line, 5));
    EXPECT_EQ(line, "");
    std::vector<std::string> options;
    while (engine->read_line(&line, 5) && line != "uciok") options.push_back(line);
    EXPECT_EQ(line, "uciok");
    ASSERT_EQ(options.size(), 20u);
    EXPECT_EQ(options[0], "option name Debug Log File type string default <empty>");
    EXPECT_EQ(options[1], "option name NumaPolicy type string default auto");
    EXPECT_EQ(options[3], "option name Hash type spin default 16 min 1 max 33554432");
    EXPECT_EQ(options[4], "option name Clear Hash type button");
    EXPECT_EQ(options[5], "option name Ponder type check default false");
    EXPECT_EQ(options[18], "option name EvalFile type string default nn-5e0a6b3f41c7.nnue");
    EXPECT_EQ(options[19], "option name EvalFileSmall type string default nn-a2d97c10e84b.nnue");
}

TEST_F(UciSession, OptionsOfEveryKindThenSearches) {
    engine->send("uci");
    ASSERT_TRUE(engine->wait_for("uciok", 30));
    engine->send("setoption name Hash value 32");    // spin
    engine->send("setoption name Threads value 1");  // spin with a message
    ASSERT_TRUE(engine->wait_for("info string Using 1 thread", 30));
    engine->send("setoption name UCI_ShowWDL value true");        // check
    engine->send("setoption name Clear Hash");                    // button
    engine->send("setoption name Debug Log File value <empty>");  // string
    expect_alive();
    engine->send("ucinewgame");

    engine->send("position startpos moves e2e4 e7e5");
    expect_legal(start, {"e2e4", "e7e5"}, best_move_of("go wtime 2000 btime 2000 winc 10 binc 10"));
    engine->send("position startpos moves e2e4 e7e5 g1f3");
    expect_legal(start, {"e2e4", "e7e5", "g1f3"}, best_move_of("go wtime 3000 btime 3000 movestogo 20"));

    const std::string fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    engine->send("position fen " + std::string(fen) + " moves f1b5");
    engine->send("go depth 4");
    std::string line;
    bool saw_wdl = false;
    while (engine->read_line(&line, 30) && line.rfind("bestmove", 0) != 0)
        saw_wdl = saw_wdl || line.find(" wdl ") != std::string::npos;
    EXPECT_TRUE(saw_wdl);
    expect_legal(fen, {"f1b5"}, line);

    engine->send("position startpos");
    expect_legal(start, {}, best_move_of("go nodes 5000"));
    expect_legal(start, {}, best_move_of("go movetime 100"));
    for (const char* go : {"go depth 3 searchmoves a2a3 h2h4", "go movetime 50 searchmoves A2A3 h2h4 e2e5"}) {
        const std::string restricted = best_move_of(go);
        EXPECT_TRUE(restricted.rfind("bestmove a2a3", 0) == 0 || restricted.rfind("bestmove h2h4", 0) == 0)
            << go << ": " << restricted;
    }

    // Infinite until stopped.
    engine->send("go infinite");
    EXPECT_FALSE(engine->wait_for("bestmove", 0.3));
    engine->send("stop");
    ASSERT_TRUE(engine->wait_for("bestmove", 60, &line));
    expect_legal(start, {}, line);
}

TEST_F(UciSession, PonderThenPonderhit) {
    engine->send("setoption name Ponder value true");
    engine->send("position startpos moves e2e4");
    engine->send("go ponder wtime 1000 btime 1000");
    EXPECT_FALSE(engine->wait_for("bestmove", 0.3));  // pondering waits for the hit
    engine->send("ponderhit");
    std::string line;
    ASSERT_TRUE(engine->wait_for("bestmove", 60, &line));
    expect_legal(start, {"e2e4"}, line);

    // A ponder miss: stop, then the real position.
    engine->send("position startpos moves e2e4 c7c5");
    engine->send("go ponder wtime 1000 btime 1000");
    engine->send("stop");
    ASSERT_TRUE(engine->wait_for("bestmove", 60));
    engine->send("position startpos moves e2e4 e7e6");
    expect_legal(start, {"e2e4", "e7e6"}, best_move_of("go wtime 1000 btime 1000"));
}

// FENs the front ends read though their fields are few, or a castling letter names a
// missing rook, are searched as the front ends read them: missing fields take their usual
// values, the unusable right is left out and named in an info string.
TEST_F(UciSession, PlayableFensAreSearchedAsTheFrontEndsReadThem) {
    struct Case {
        const char* line;
        const char* fen;   // the position searched
        const char* info;  // null: none
    } cases[] = {
        {"position fen 8/8/8/8/8/8/8/K6k", "8/8/8/8/8/8/8/K6k w - - 0 1", nullptr},
        {"position fen 4k3/8/8/8/8/8/8/R3K2R B", "4k3/8/8/8/8/8/8/R3K2R b - - 0 1", nullptr},
        {"position fen 4k3/8/8/8/8/8/8/4K2R w KQ - 0 1", "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
         "info string FEN : roque 'Q' ignore (sans sa tour)"},
    };
    for (const Case& c : cases) {
        engine->send(c.line);
        if (c.info != nullptr) {
            std::string info;
            ASSERT_TRUE(engine->wait_for("info string FEN", 30, &info)) << c.line;
            EXPECT_EQ(info, c.info);
        }
        expect_legal(c.fen, {}, best_move_of("go depth 3"));
    }
}

TEST_F(UciSession, BadInputIsAnsweredAndTheEngineLives) {
    engine->send("xyzzy plugh");
    std::string line;
    ASSERT_TRUE(engine->wait_for("Unknown command", 30, &line));
    EXPECT_EQ(line, "Unknown command: 'xyzzy plugh'. Type help for more information.");
    engine->send("Stop");
    ASSERT_TRUE(engine->wait_for("Unknown command: 'Stop'", 30));
    engine->send("# a comment");
    engine->send("");
    engine->send("setoption name Hash value abc");
    ASSERT_TRUE(engine->wait_for("info string", 30, &line));
    engine->send("setoption name Hash value 99999999999");
    ASSERT_TRUE(engine->wait_for("info string", 30, &line));
    // Lists that would end the process when bound, read as the binding reads them.
    for (const std::string list : {"0,0", "0,0x", "0, 0", "0-3, 2"}) {
        engine->send("setoption name NumaPolicy value " + list);
        ASSERT_TRUE(engine->wait_for("info string NumaPolicy " + list + " refused", 30)) << list;
    }
    engine->send("setoption name Debug Log File value /no/such/folder/kelno.log");
    ASSERT_TRUE(engine->wait_for("info string Unable to open debug log file", 30));
    engine->send("bench 16 1 3 /no/such/file.epd");
    engine->send("setoption name NoSuchThing value 1");
    ASSERT_TRUE(engine->wait_for("No such option: NoSuchThing", 30));
    engine->send("position fen this is not a fen");
    ASSERT_TRUE(engine->wait_for("info string Invalid FEN", 30));
    engine->send("position fen 8/8/8/8/8/8/8/8 w - - 0 1");  // no kings
    ASSERT_TRUE(engine->wait_for("info string Invalid FEN", 30));
    expect_alive();

    engine->send("position startpos moves e2e4");
    expect_legal(start, {"e2e4"}, best_move_of("go depth 2"));
    engine->send("go depth x");  // a malformed number ends the parsing: a search without limits
    EXPECT_FALSE(engine->wait_for("bestmove", 0.3));
    engine->send("stop");
    EXPECT_TRUE(engine->wait_for("bestmove", 60));
    engine->send("stop");                // with no search running
    engine->send("go wtime 0 btime 0");  // no time left is no search without limits
    EXPECT_TRUE(engine->wait_for("bestmove", 60));
    engine->send("go movetime -5");
    EXPECT_TRUE(engine->wait_for("bestmove", 60));
    engine->send("go movetime 0");
    EXPECT_TRUE(engine->wait_for("bestmove", 60));

    // Commands that must wait for the search do not wait forever for an infinite one.
    for (const char* command :
         {"setoption name Hash value 8", "ucinewgame", "position startpos moves d2d4", "go depth 1"}) {
        engine->send("go infinite");
        EXPECT_FALSE(engine->wait_for("bestmove", 0.2));
        engine->send(command);
        EXPECT_TRUE(engine->wait_for("bestmove", 60)) << command;
    }
    EXPECT_TRUE(engine->wait_for("bestmove", 60));  // the "go depth 1" itself

    // Mated and stalemated positions answer at once.
    engine->send("position fen rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
    EXPECT_EQ(best_move_of("go depth 5"), "bestmove (none)");
    engine->send("position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(best_move_of("go movetime 100"), "bestmove (none)");
    expect_alive();
}

// A refused "position" leaves no position to search: every "go" until a valid one arrives
// answers "bestmove 0000" with an info string, never a search of the position before. A
// move list is cut at its first illegal move, and an info string names it and the cut.
TEST_F(UciSession, RefusedPositionsAreNeverSearched) {
    const char* refused[] = {
        "position fen 8/8/8/8/8/8/8/8 w - - 0 1",
        "position fen 4k3/8/8/8/8/8/8/4K3 w - - -5 4",
        "position fen Kk6/8/8/8/8/8/8/8 w - - 0 1",
    };
    for (const char* line : refused) {
        engine->send("position startpos");
        engine->send(line);
        ASSERT_TRUE(engine->wait_for("info string Invalid FEN", 60)) << line;
        for (const char* go : {"go depth 3", "go movetime 50"}) {
            engine->send(go);
            std::string info;
            ASSERT_TRUE(engine->wait_for("info string No", 60, &info)) << line;
            EXPECT_EQ(info, "info string No valid position: the last position command was refused");
            std::string best;
            ASSERT_TRUE(engine->wait_for("bestmove", 60, &best)) << line;
            EXPECT_EQ(best, "bestmove 0000") << line;
        }
    }
    engine->send("position startpos moves e2e4");
    expect_legal(start, {"e2e4"}, best_move_of("go depth 2"));

    // A move list with an illegal move is refused as a whole: the legal moves before it
    // would give a position the interface never sent, often with the other side to move.
    struct Cut {
        const char* line;
        const char* info;
    } cuts[] = {
        {"position startpos moves e2e4 zz99 d7d5",
         "info string Illegal move 'zz99' (move 2 of the list): position refused"},
        {"position startpos moves e2e5",
         "info string Illegal move 'e2e5' (move 1 of the list): position refused"},
        {"position startpos moves e2e4 e2e4 g1f3",
         "info string Illegal move 'e2e4' (move 2 of the list): position refused"},
    };
    for (const Cut& c : cuts) {
        engine->send("position startpos moves d2d4");
        engine->send(c.line);
        std::string info;
        ASSERT_TRUE(engine->wait_for("info string Illegal", 60, &info)) << c.line;
        EXPECT_EQ(info, c.info);
        engine->send("go depth 2");
        ASSERT_TRUE(engine->wait_for("info string No", 60, &info)) << c.line;
        EXPECT_EQ(info, "info string No valid position: the last position command was refused");
        std::string best;
        ASSERT_TRUE(engine->wait_for("bestmove", 60, &best)) << c.line;
        EXPECT_EQ(best, "bestmove 0000") << c.line;
    }
    engine->send("position startpos moves e2e4 e7e5");
    expect_legal(start, {"e2e4", "e7e5"}, best_move_of("go depth 2"));
}

// A network that cannot be loaded is refused when the option is set, with one info line;
// the network in use stays, and the next search runs on it instead of ending the process.
TEST_F(UciSession, UnloadableNetworkIsRefusedAndThePreviousOneStays) {
    const std::string damaged = scratch_path("damaged.nnue");
    std::ofstream(damaged, std::ios::binary) << std::string(4096, '\x5a');
    struct Case {
        std::string option, value;
    } cases[] = {
        {"EvalFile", "/nonexistent.nnue"}, {"EvalFileSmall", "/nonexistent.nnue"}, {"EvalFile", damaged}};
    for (const Case& c : cases) {
        engine->send("setoption name " + c.option + " value " + c.value);
        std::string info;
        ASSERT_TRUE(engine->wait_for("info string " + c.option + " ", 30, &info)) << c.value;
        EXPECT_EQ(info.rfind("info string " + c.option + " " + c.value + " refused: ", 0), 0u) << info;
        EXPECT_NE(info.find(" stays in use"), std::string::npos) << info;
        expect_alive();
        engine->send("position startpos");
        expect_legal(start, {}, best_move_of("go depth 2"));
    }
    std::remove(damaged.c_str());
}

// A thread count whose memory the system will not give is refused with an info string and
// the previous count stays; the engine searches on. The address space is limited to 4 GB,
// which 1,024 threads' search memory exceeds (POSIX shells only; the sanitizers need more).
TEST(UciThreads, CountWithoutMemoryIsRefusedAndThePreviousStays) {
#if defined(_WIN32) || defined(BRISEL_SANITIZED)
    GTEST_SKIP() << "needs a POSIX shell's address-space limit, without sanitizers";
#else
    platform::testing::ChildProcess engine("threads_limit",
                                           "ulimit -v 4000000; exec " + kelno_executable_path());
    engine.send("uci");
    ASSERT_TRUE(engine.wait_for("uciok", kStartUpSeconds));
    engine.send("setoption name Threads value 2");
    ASSERT_TRUE(engine.wait_for("info string Using 2 threads", 30));
    engine.send("setoption name Threads value 1024");
    std::string info;
    ASSERT_TRUE(engine.wait_for("info string Threads", 60, &info));
    EXPECT_EQ(info, "info string Threads 1024 refused: not enough memory for 1024 search threads; 2 kept");
    engine.send("position startpos");
    engine.send("go depth 3");
    EXPECT_TRUE(engine.wait_for("bestmove", 30));
    engine.send("quit");
    EXPECT_EQ(engine.finish(), 0);
#endif
}

// A thread count whose search memory exceeds the machine's physical memory is refused
// without any address-space limit: the system would give the addresses and end the process
// once the threads touch them.
TEST_F(UciSession, CountBeyondPhysicalMemoryIsRefusedAndThePreviousStays) {
    const std::uint64_t physical = Platform::Memory::physical_memory_bytes();
    if (physical == 0 ||
        physical > 1024 * (sizeof(Searcher) + thread_evaluation_bytes()) + node_history_bytes(1024))
        GTEST_SKIP() << "1,024 search threads fit in this machine's memory";
    engine->send("setoption name Threads value 2");
    ASSERT_TRUE(engine->wait_for("info string Using 2 threads", 60));
    engine->send("setoption name Threads value 1024");
    std::string info;
    ASSERT_TRUE(engine->wait_for("info string Threads", 60, &info));
    EXPECT_EQ(info, "info string Threads 1024 refused: not enough memory for 1024 search threads; 2 kept");
    engine->send("position startpos");
    expect_legal(start, {}, best_move_of("go depth 3"));
}

// Commands the bench and speed test cannot run are answered, and nothing they set up stays:
// arguments that are no number, and limits that would start searches without an end (only
// "quit" ends a bench). Nor does anything stay of a bench or speed test that ran.
TEST_F(UciSession, RefusedBenchArgumentsAreAnswered) {
    struct Case {
        const char* command;
        const char* answer;
    } cases[] = {
        {"bench current", "info string Invalid value in: bench current"},
        {"bench default", "info string Invalid value in: bench default"},
        {"bench x", "info string Invalid value in: bench x"},
        {"bench 16 1 0", "info string bench limit 0 refused: not a positive number"},
        {"bench 16 1 abc", "info string bench limit abc refused: not a positive number"},
        {"bench 16 1 -4 current", "info string bench limit -4 refused: not a positive number"},
        {"bench 16 1 5 current infinite",
         "info string bench limit type infinite refused: not a search limit"},
        {"speedtest 1 16 0", "info string speedtest seconds 0 refused: not a positive number of seconds"},
        {"speedtest 1 16 -3", "info string speedtest seconds -3 refused: not a positive number of seconds"},
    };
    for (const Case& c : cases) {
        engine->send(c.command);
        EXPECT_TRUE(engine->wait_for(c.answer, 60)) << c.command;
        expect_alive();
    }
    // The searches after them report through the engine's own listeners; so do those after
    // a bench and a speed test that ran, to their end or to an error on the way (the speed
    // test silences every listener while it runs, the bench counts the full reports).
    const std::string failing = scratch_path("bench_failing.epd");
    std::ofstream(failing) << start << "\nsetoption name Hash value abc\n" << start << "\n";
    for (const std::string& command :
         {std::string("bench 16 1 2 current depth"), "bench 16 1 2 " + failing + " depth",
          std::string("speedtest 1 16 1")}) {
        engine->send(command);
        expect_alive();
        engine->send("position startpos");
        engine->send("go depth 4");
        std::string line;
        ASSERT_TRUE(engine->wait_for("info depth 4", 60, &line)) << "after " << command;
        EXPECT_NE(line.find(" nodes "), std::string::npos) << line;
        ASSERT_TRUE(engine->wait_for("bestmove", 60)) << "after " << command;
    }
    std::remove(failing.c_str());
}

// A command that must wait for the running search lets a search with a limit run to it; only
// a search that ends on "stop" alone is stopped for it.
TEST_F(UciSession, CommandsWaitForASearchWithALimit) {
    for (const char* command :
         {"setoption name Hash value 8", "ucinewgame", "position startpos moves d2d4"}) {
        engine->send("position startpos");
        engine->send("go depth 12");
        engine->send(command);
        std::string line;
        bool deepest = false;
        while (engine->wait_for("", 120, &line) && line.rfind("bestmove", 0) != 0)
            deepest = deepest || line.rfind("info depth 12 ", 0) == 0;
        EXPECT_EQ(line.rfind("bestmove", 0), 0u) << command;
        EXPECT_TRUE(deepest) << command << ": the search did not reach its depth";
        expect_alive();
    }
    // A clock search runs to its own end too: its last report comes after most of its time.
    engine->send("ucinewgame");
    engine->send("position startpos");
    engine->send("go movetime 3000");
    engine->send("position startpos moves e2e4");
    std::string line;
    long long last_time = -1;
    while (engine->wait_for("", 120, &line) && line.rfind("bestmove", 0) != 0) {
        const std::size_t at = line.find(" time ");
        if (line.rfind("info depth", 0) == 0 && at != std::string::npos)
            last_time = std::stoll(line.substr(at + 6));
    }
    EXPECT_GE(last_time, 1000) << "the search was cut short";
    expect_alive();
}

// A command that waits for a search with a limit (a large one here) still hears "isready",
// answered at once, and "stop", which ends the search it waits for; the command then runs.
TEST_F(UciSession, CommandsThatWaitStillHearIsreadyAndStop) {
    // As an analysis interface sends it: a move made, then stop and isready.
    engine->send("position startpos");
    engine->send("go depth 60");
    engine->send("position startpos moves e2e4");
    engine->send("stop");
    engine->send("isready");
    // Both come, in the order asked: the stopped search's move, then readyok (an interface
    // that syncs with isready after a stop takes what came before readyok as the answer).
    std::string line, best;
    bool ready = false;
    const double deadline = seconds_now() + 60;
    while ((!ready || best.empty()) && seconds_now() < deadline && engine->read_line(&line, 60)) {
        if (line == "readyok") {
            EXPECT_FALSE(best.empty()) << "readyok before the stopped search's bestmove";
            ready = true;
        }
        if (line.rfind("bestmove", 0) == 0) best = line;
    }
    ASSERT_TRUE(ready);
    expect_legal(start, {}, best);
    expect_legal(start, {"e2e4"}, best_move_of("go depth 2"));

    for (const char* go : {"go depth 60", "go nodes 2000000000"}) {
        for (const char* waiting : {"position startpos moves d2d4", "setoption name Hash value 8", "ucinewgame",
                                    "go depth 1"}) {
            engine->send("position startpos");
            engine->send(go);
            engine->send(waiting);
            engine->send("isready");
            ASSERT_TRUE(engine->wait_for("readyok", 60)) << go << ", then " << waiting;
            engine->send("stop");
            ASSERT_TRUE(engine->wait_for("bestmove", 60, &line)) << go << ", then " << waiting;
            expect_legal(start, {}, line);
            // The go that waited gets its own answer (the stop, read after it, ends it too).
            if (std::string(waiting).rfind("go", 0) == 0) {
                ASSERT_TRUE(engine->wait_for("bestmove", 60)) << go << ", then " << waiting;
            }
            expect_alive();
        }
    }
}

// A perft runs on the loop's own thread: "stop" ends it, with a line saying that its count
// is not complete, and an "isready" read meanwhile is answered after that line; the next
// perft counts in full.
TEST_F(UciSession, PerftHearsIsreadyAndStop) {
    engine->send("position startpos");
    engine->send("go perft 9");
    engine->send("isready");
    engine->send("stop");
    std::string line;
    ASSERT_TRUE(engine->wait_for("info string Perft stopped", 60, &line));
    engine->clear_transcript();
    ASSERT_TRUE(engine->wait_for("readyok", 60));
    engine->send("go perft 3");
    ASSERT_TRUE(engine->wait_for("Nodes searched: ", 60, &line));
    EXPECT_EQ(line, "Nodes searched: 8902");
}

// A script written in one piece, as a shell pipe gives it: every command before the "quit"
// (or before the end of input, read as one) is answered in its turn; a search it starts is
// ended at once by the quit already read.
TEST(UciQuit, CommandsBeforeItAreAnsweredInTurn) {
    for (const char* end : {"quit\n", ""}) {
#ifdef _WIN32
        UciProcess engine("quit_script");
#else
        platform::testing::ChildProcess engine("quit_script", "exec timeout 120 " + kelno_executable_path());
#endif
        engine.send_raw(std::string("isready\nposition startpos move d2d4\ngo depth 1\nposition startpos\n"
                                    "go depth 60\nisready\n") + end);
        EXPECT_EQ(engine.finish(), 0) << "ending with '" << end << "'";
        std::vector<std::string> answers;
        for (const std::string& line : engine.transcript())
            if (line == "readyok" || line.rfind("bestmove", 0) == 0 || line.rfind("info string Invalid", 0) == 0)
                answers.push_back(line);
        std::string line;
        while (engine.read_line(&line, 1))
            if (line == "readyok" || line.rfind("bestmove", 0) == 0 || line.rfind("info string Invalid", 0) == 0)
                answers.push_back(line);
        ASSERT_EQ(answers.size(), 5u) << "ending with '" << end << "'";
        EXPECT_EQ(answers[0], "readyok");
        EXPECT_EQ(answers[1].rfind("info string Invalid", 0), 0u) << answers[1];
        EXPECT_EQ(answers[2], "bestmove 0000");
        // The last isready may be answered while the stopped search writes its move.
        const std::string& best = answers[3] == "readyok" ? answers[4] : answers[3];
        EXPECT_EQ(answers[3] == "readyok" ? answers[3] : answers[4], "readyok");
        EXPECT_EQ(best.rfind("bestmove ", 0), 0u) << best;
        EXPECT_NE(best, "bestmove 0000");
    }
}

// "quit" ends a search with a large limit that a command waits for. Run under a time limit
// where the shell has one, so that a deaf process fails the test instead of holding it.
TEST(UciQuit, EndsTheSearchACommandWaitsFor) {
    const std::vector<std::vector<std::string>> cases = {
        {"position startpos", "go depth 60", "position startpos moves e2e4"},
        {"position startpos", "go nodes 2000000000", "setoption name Hash value 8"},
    };
    for (const auto& lines : cases) {
#ifdef _WIN32
        UciProcess engine("quit_waits");
#else
        platform::testing::ChildProcess engine("quit_waits", "exec timeout 120 " + kelno_executable_path());
#endif
        engine.send("isready");
        ASSERT_TRUE(engine.wait_for("readyok", kStartUpSeconds));
        for (const std::string& line : lines) engine.send(line);
        engine.send("isready");  // answered while the last command waits
        EXPECT_TRUE(engine.wait_for("readyok", 60)) << lines.back();
        engine.send("quit");
        EXPECT_EQ(engine.finish(), 0) << lines.back();
    }
}

// A perft, a bench or a speed test in a script runs to its end and prints its figures,
// whatever follows it: an "isready" after it is answered after them, and a "quit" or the
// end of input after it ends the process once it is done.
TEST(UciQuit, PerftBenchAndSpeedTestRunToTheirEnd) {
    struct Case {
        const char* script;
        const char* figures;  // the line its figures end with (the bench's go to standard error)
    } cases[] = {
        {"position startpos\ngo perft 4\n", "Nodes searched: 197281"},
        {"bench 16 1 4\n", "Nodes/second    : "},
        {"speedtest 1 16 1\n", "Nodes/second               : "},
    };
    for (const Case& c : cases) {
        for (const char* end : {"quit\n", ""}) {
            const std::string name = std::string(c.script) + "isready\n" + end;
#ifdef _WIN32
            UciProcess engine("runs_to_its_end", "", true);
#else
            platform::testing::ChildProcess engine("runs_to_its_end", "exec timeout 300 " + kelno_executable_path(),
                                                   true);
#endif
            engine.send_raw(std::string(c.script) + "isready\n" + end);
            EXPECT_EQ(engine.finish(), 0) << name;
            std::vector<std::string> lines = engine.transcript();
            std::string line;
            while (engine.read_line(&line, 1)) lines.push_back(line);
            std::size_t figures = lines.size(), ready = lines.size();
            for (std::size_t k = 0; k < lines.size(); ++k) {
                if (lines[k].rfind(c.figures, 0) == 0 && figures == lines.size()) figures = k;
                if (lines[k] == "readyok" && ready == lines.size()) ready = k;
                EXPECT_EQ(lines[k].find("not complete"), std::string::npos) << name << lines[k];
            }
            EXPECT_LT(figures, lines.size()) << name << ": no figures";
            EXPECT_LT(ready, lines.size()) << name << ": no readyok";
            EXPECT_LT(figures, ready) << name << ": readyok before the figures";
        }
    }
}

// "isready" is answered after the commands before it have done their work and printed their
// lines, as an interface that sends options and isready before a "go" relies on; only a
// search started by "go" that still runs has it answered at once. Each command and its
// isready arrive in one write.
TEST(UciReady, ComesAfterTheWorkOfTheCommandsBeforeIt) {
    struct Case {
        const char* command;
        const char* before;  // a line the command prints before the readyok (none: "")
    } cases[] = {
        {"setoption name Hash value 1024", ""},
        {"setoption name EvalFile value /dev/zero", "info string EvalFile "},
        {"go nodes -1", "bestmove 0000"},
        {"position startpos foo", "info string Invalid position command"},
        {"ucinewgame", ""},
        {"go perft 3", "Nodes searched: 8902"},
        {"bench 16 1 2", "Nodes/second    : "},
        {"setoption name Hash value 16", ""},
    };
    UciProcess engine("ready_order", "", true);
    engine.send("isready");
    ASSERT_TRUE(engine.wait_for("readyok", kStartUpSeconds));
    for (const Case& c : cases) {
        engine.send_raw(std::string("position startpos\n") + c.command + "\nisready\n");
        std::string line;
        bool seen = *c.before == '\0';
        while (engine.read_line(&line, 120) && line != "readyok") seen = seen || line.rfind(c.before, 0) == 0;
        EXPECT_EQ(line, "readyok") << c.command;
        EXPECT_TRUE(seen) << c.command << ": readyok before '" << c.before << "'";
    }
    // A running search: readyok at once, its move after the stop.
    engine.send_raw("position startpos\ngo infinite\nisready\n");
    std::string line;
    while (engine.read_line(&line, 60) && line != "readyok")
        EXPECT_NE(line.rfind("bestmove", 0), 0u) << "the search ended before the stop";
    EXPECT_EQ(line, "readyok");
    engine.send("stop");
    EXPECT_TRUE(engine.wait_for("bestmove", 60));
    engine.send("quit");
    EXPECT_EQ(engine.finish(), 0);
}

// A node count below zero would read as the largest count, a search without end: the go
// is refused and answered at once.
TEST_F(UciSession, NegativeNodeCountIsRefused) {
    struct Case {
        const char* go;
        const char* info;
    } cases[] = {
        {"go nodes -1", "info string go nodes -1 refused: not a node count"},
        {"go depth 5 nodes -20", "info string go nodes -20 refused: not a node count"},
    };
    engine->send("position startpos");
    for (const Case& c : cases) {
        engine->send(c.go);
        std::string line;
        ASSERT_TRUE(engine->wait_for("info string go nodes", 60, &line)) << c.go;
        EXPECT_EQ(line, c.info);
        ASSERT_TRUE(engine->wait_for("bestmove", 60, &line)) << c.go;
        EXPECT_EQ(line, "bestmove 0000") << c.go;
    }
    expect_legal(start, {}, best_move_of("go nodes 5000"));
}

// A position command is read one way only: startpos, optionally followed by moves and the
// move list, or fen, the FEN's fields, optionally moves and the list. Anything else is
// refused as an unreadable FEN is, and the next go answers "bestmove 0000".
TEST_F(UciSession, PositionCommandsOfAnotherShapeAreRefused) {
    const char* refused[] = {
        "position Fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "position 4k3/8/8/8/8/8/8/4K3 w - - 0 1",
        "position",
        "position startpos move d2d4",
        "position startpos d2d4",
        "position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1 move e1e2",
        "position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1 e1e2",
    };
    for (const char* line : refused) {
        engine->send("position startpos moves e2e4");
        engine->send(line);
        std::string info;
        ASSERT_TRUE(engine->wait_for("info string Invalid", 60, &info)) << line;
        engine->send("go depth 2");
        std::string best;
        ASSERT_TRUE(engine->wait_for("bestmove", 60, &best)) << line;
        EXPECT_EQ(best, "bestmove 0000") << line;
    }
    // An empty move list is a list still.
    engine->send("position startpos moves");
    expect_legal(start, {}, best_move_of("go depth 2"));
    engine->send("position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1 moves");
    expect_legal("4k3/8/8/8/8/8/8/4K3 w - - 0 1", {}, best_move_of("go depth 2"));
}

// What is no regular file where a file is read is refused at once, with the file's own
// refusal saying why: a FIFO (whose open would wait for a writer for ever) and a device
// (read without end). A position file's lines are bounded. The debug log still records the
// lines read (the loop reads them on a thread of its own).
TEST(UciFiles, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
    UciProcess engine("files", "", true);
    engine.send("isready");
    ASSERT_TRUE(engine.wait_for("readyok", kStartUpSeconds));
    std::string line;

    const std::string long_lines = scratch_path("bench_long_line.epd");
    std::ofstream(long_lines) << start << "\n" << std::string(20000, 'x') << "\n";
    engine.send("bench 16 1 1 " + long_lines + " depth");
    ASSERT_TRUE(engine.wait_for("info string bench file", 60, &line));
    EXPECT_EQ(line, "info string bench file " + long_lines + " refused: line 2 is longer than 16384 bytes");
    std::remove(long_lines.c_str());

    const std::string log = scratch_path("debug.log");
    engine.send("setoption name Debug Log File value " + log);
    engine.send("isready");
    ASSERT_TRUE(engine.wait_for("readyok", 60));
    engine.send("isready");  // surely read after the log started
    ASSERT_TRUE(engine.wait_for("readyok", 60));
    engine.send("setoption name Debug Log File value <empty>");
    engine.send("isready");
    ASSERT_TRUE(engine.wait_for("readyok", 60));
    {
        std::ifstream file(log);
        const std::string logged((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_NE(logged.find(">> isready\n<< readyok\n"), std::string::npos) << logged;
    }
    std::remove(log.c_str());

#ifdef _WIN32
    GTEST_SKIP() << "FIFOs and devices are POSIX's";
#else
    const std::string fifo = scratch_path("fifo");
    const std::string tables = scratch_path("tables");
    std::filesystem::create_directories(tables);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((tables + "/KQvK.rtbw").c_str(), 0600), 0);
    struct Case {
        std::string command;
        std::string answer;
    } cases[] = {
        {"setoption name EvalFile value " + fifo,
         "info string EvalFile " + fifo + " refused: it is not a regular file; nn-5e0a6b3f41c7.nnue stays in use"},
        {"setoption name EvalFileSmall value " + fifo, "info string EvalFileSmall " + fifo +
                                                           " refused: it is not a regular file; "
                                                           "nn-a2d97c10e84b.nnue stays in use"},
        {"setoption name Debug Log File value " + fifo,
         "info string Unable to open debug log file " + fifo + ": it is not a regular file"},
        {"setoption name SyzygyPath value " + tables,
         "info string Tablebase file " + tables + "/KQvK.rtbw left out: it is not a regular file"},
        {"bench 16 1 1 " + fifo + " depth", "Unable to open file " + fifo + ": it is not a regular file"},
        {"bench 16 1 1 /dev/zero depth", "Unable to open file /dev/zero: it is not a regular file"},
        // Both names given, so that no network is written under its default name here.
        {"export_net " + fifo + " " + fifo, "Failed to export a net: " + fifo + " refused: it is not a regular file"},
    };
    for (const Case& c : cases) {
        engine.send(c.command);
        ASSERT_TRUE(engine.wait_for(c.answer, 60)) << c.command;
        engine.send("isready");
        ASSERT_TRUE(engine.wait_for("readyok", 60)) << c.command;
    }
    engine.send("position startpos");
    engine.send("go depth 3");
    ASSERT_TRUE(engine.wait_for("bestmove", 60));
    engine.send("quit");
    EXPECT_EQ(engine.finish(), 0);
    std::filesystem::remove(fifo);
    std::filesystem::remove_all(tables);
#endif
}

// A line longer than the reader's bound is refused whole, in its turn, and leaves no part of
// itself behind: a position so refused leaves no position, a go so refused is answered.
TEST_F(UciSession, OverLongLinesAreRefusedWhole) {
    const std::size_t length = input_line_limit + 5;
    std::string position = "position startpos moves";
    while (position.size() < length) position += " e2e4";
    const std::string refusal = "info string Input line refused: it is longer than " +
                                std::to_string(input_line_limit) + " bytes (";
    engine->send_raw(position + "\ngo depth 1\n");
    std::string line;
    ASSERT_TRUE(engine->wait_for(refusal, 60, &line));
    EXPECT_EQ(line, refusal + std::to_string(position.size()) + " read)");
    ASSERT_TRUE(engine->wait_for("bestmove", 60, &line));
    EXPECT_EQ(line, "bestmove 0000");
    engine->send_raw("position startpos\ngo " + std::string(length, 'x') + "\nisready\n");
    ASSERT_TRUE(engine->wait_for(refusal, 60));
    ASSERT_TRUE(engine->wait_for("bestmove", 60, &line));
    EXPECT_EQ(line, "bestmove 0000");
    ASSERT_TRUE(engine->wait_for("readyok", 60));
    expect_legal(start, {}, best_move_of("go depth 2"));
}

TEST_F(UciSession, EndOfInputActsAsQuit) {
    engine->send("isready");
    ASSERT_TRUE(engine->wait_for("readyok", 30));
    EXPECT_EQ(engine->finish(), 0);
    engine.reset();
}

TEST(UciArguments, OneCommandFromTheCommandLine) {
    UciProcess engine("arguments", "foo");
    std::string line;
    ASSERT_TRUE(engine.wait_for("Unknown command", kStartUpSeconds, &line));
    EXPECT_EQ(line, "Unknown command: 'foo '. Type help for more information.");
    EXPECT_EQ(engine.finish(), 0);
}

}  // namespace
}  // namespace kelno::testing
