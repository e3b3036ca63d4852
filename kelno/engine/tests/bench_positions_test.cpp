// The "bench" command list from its arguments.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "kelno/engine/bench_positions.h"

namespace kelno {
namespace {

// Feeds the argument text through a stream as the command does. The default FEN shows up in the
// result when the arguments ask for the current position.
std::vector<std::string> list_of(const std::string& arguments,
                                 const std::string& fen = "8/8/8/8/8/8/8/K6k w - - 0 1") {
    std::istringstream words(arguments);
    return bench_command_list(fen, words);
}

// The total is made of 5 setoption lines, 1 ucinewgame and 50 searches, which leaves 50 for the
// position commands. Adding or dropping a built-in position changes these numbers.
TEST(BenchCommandList, DefaultsGiveOneHundredAndSixCommands) {
    const auto list = list_of("");
    // ASSERT rather than EXPECT, as the indexing below would run past a shorter list.
    ASSERT_EQ(list.size(), 106u);
    EXPECT_EQ(list[0], "setoption name Threads value 1");
    EXPECT_EQ(list[1], "setoption name Hash value 16");
    EXPECT_EQ(list[2], "ucinewgame");
    EXPECT_EQ(list[3], "setoption name UCI_Chess960 value false");
    EXPECT_EQ(list[4], "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(list[5], "go depth 13");
    EXPECT_EQ(list.back(), "setoption name UCI_Chess960 value false");
    int setoptions = 0, searches = 0;
    for (const auto& line : list) {
        // rfind with start 0 is a prefix test, and its bool adds 0 or 1 to the count.
        setoptions += line.rfind("setoption", 0) == 0;
        searches += line == "go depth 13";
    }
    EXPECT_EQ(setoptions, 5);
    EXPECT_EQ(searches, 50);
}

// The arguments come as hash, threads, limit, source and limit kind, while the commands set
// Threads before Hash: 64 is the hash size and 4 the thread count.
TEST(BenchCommandList, CurrentPositionWithNodes) {
    const auto list = list_of("64 4 1000 current nodes");
    const std::vector<std::string> expected = {"setoption name Threads value 4",
                                               "setoption name Hash value 64", "ucinewgame",
                                               "position fen 8/8/8/8/8/8/8/K6k w - - 0 1", "go nodes 1000"};
    EXPECT_EQ(list, expected);
}

// The limit 13 has no use with eval, but must be given to reach the later arguments. The unchanged
// total shows that eval takes the place of go one for one.
TEST(BenchCommandList, EvalAfterEveryPosition) {
    const auto list = list_of("16 1 13 default eval");
    ASSERT_EQ(list.size(), 106u);
    EXPECT_EQ(list[5], "eval");
}

// A file that can't be opened gives an empty list plus a text in error, so the caller can report
// it and carry on running.
TEST(BenchCommandList, MissingFileIsAnErrorNotAnEnd) {
    std::istringstream words("16 1 13 /no/such/file.epd depth");
    std::string error;
    EXPECT_TRUE(bench_command_list("8/8/8/8/8/8/8/K6k w - - 0 1", words, &error).empty());
    EXPECT_EQ(error, "Unable to open file /no/such/file.epd");
}

TEST(BenchCommandList, PositionFileLines) {
    const std::string path = ::testing::TempDir() + "kelno_bench_positions.txt";
    {
        // The inner block closes the stream, which flushes the lines to disk before the command
        // list reads them.
        std::ofstream file(path);
        file << "8/8/8/8/8/8/8/K6k w - - 0 1\n\nsetoption name Hash value 1\n4k3/8/8/8/8/8/8/4K3 b - - 0 1\n";
    }
    const auto list = list_of("1 1 3 " + path + " depth");
    // The blank line vanishes, and the setoption line is passed on in its place without a go after
    // it. Hash therefore appears twice: once from the arguments, once from the file.
    const std::vector<std::string> expected = {"setoption name Threads value 1",
                                               "setoption name Hash value 1",
                                               "ucinewgame",
                                               "position fen 8/8/8/8/8/8/8/K6k w - - 0 1",
                                               "go depth 3",
                                               "setoption name Hash value 1",
                                               "position fen 4k3/8/8/8/8/8/8/4K3 b - - 0 1",
                                               "go depth 3"};
    EXPECT_EQ(list, expected);
    // Reached even after a mismatch, since EXPECT_EQ does not leave the test.
    std::remove(path.c_str());
}

}  // namespace
}  // namespace kelno

namespace kelno {
namespace {

// Without arguments the hash follows the thread count at 128 per thread, and the run lasts 150
// seconds. The five games hold 57 + 52 + 49 + 41 + 59 = 258 positions, each giving a position and
// a go command, plus one ucinewgame per game: 521 commands.
TEST(SpeedtestSetup, DefaultsCoverTheFiveGames) {
    std::istringstream none("");
    const SpeedtestSetup setup = speedtest_setup(none);
    EXPECT_EQ(setup.user_invocation, "");
    EXPECT_EQ(setup.hash_mb, setup.threads * 128);
    EXPECT_EQ(setup.filled_invocation,
              std::to_string(setup.threads) + " " + std::to_string(setup.hash_mb) + " 150");
    ASSERT_EQ(setup.commands.size(), 5u + 2u * 258u);

    int games = 0;
    // previous is negative just after a ucinewgame, marking the next search as the first of its
    // game; first_of_game is negative until the first game has set it.
    long long previous = 0, first_of_game = -1, total = 0;
    for (std::size_t i = 0; i < setup.commands.size(); ++i) {
        const std::string& c = setup.commands[i];
        if (c == "ucinewgame") {
            ++games;
            previous = -1;
            continue;
        }
        if (c.rfind("position fen ", 0) == 0) continue;
        ASSERT_EQ(c.rfind("go movetime ", 0), 0u) << c;
        // "go movetime " is 12 characters long, so the number starts there.
        const long long t = std::stoll(c.substr(12));
        total += t;
        if (previous < 0) {
            if (first_of_game >= 0) {
                EXPECT_EQ(t, first_of_game);  // every game starts alike
            }
            first_of_game = t;
        } else {
            EXPECT_LE(t, previous);  // never grows within a game
        }
        previous = t;
    }
    EXPECT_EQ(games, 5);
    // With 258 searches, each losing less than 1 ms, the loss stays below 258 ms and inside the
    // tolerance of 300.
    EXPECT_NEAR(double(total), 150000.0, 300.0);  // truncation loses under a millisecond each
}

TEST(SpeedtestSetup, GivenArgumentsAreEchoed) {
    std::istringstream words("4 256 30");
    const SpeedtestSetup setup = speedtest_setup(words);
    EXPECT_EQ(setup.threads, 4);
    EXPECT_EQ(setup.hash_mb, 256);
    EXPECT_EQ(setup.user_invocation, "4 256 30");
    EXPECT_EQ(setup.filled_invocation, "4 256 30");
    // The threads are read as 2, then x stops the reading, so the 9 is not taken as the duration.
    // Hash falls back to 2 * 128 = 256 and the time to 150, while the echoed user text holds just
    // the 2.
    std::istringstream partial("2 x 9");  // a failed read fails the rest
    const SpeedtestSetup rest = speedtest_setup(partial);
    EXPECT_EQ(rest.user_invocation, "2");
    EXPECT_EQ(rest.filled_invocation, "2 256 150");
}

// Within a game the same side is to move in each position and the move number rises by one, so
// neighbours lie two plies apart. The first game runs from move 8 to move 8 + 56 = 64. The counts
// also add up to the 258 that the setup test expects.
TEST(SpeedtestGames, CountsSidesAndMoveNumbers) {
    struct Game {
        std::size_t positions;
        const char* side;
        int first_move;
    };
    const Game expected[] = {{57, "b", 8}, {52, "w", 6}, {49, "b", 8}, {41, "w", 7}, {59, "b", 6}};
    const auto& games = speedtest_games();
    ASSERT_EQ(games.size(), 5u);
    for (std::size_t g = 0; g < 5; ++g) {
        ASSERT_EQ(games[g].size(), expected[g].positions) << g;
        for (std::size_t p = 0; p < games[g].size(); ++p) {
            std::istringstream fields(games[g][p]);
            std::string placement, side, castling, ep, halfmove;
            int fullmove = 0;
            // Reads the six FEN fields in order; a missing move number would leave fullmove at 0
            // and fail the check below.
            fields >> placement >> side >> castling >> ep >> halfmove >> fullmove;
            EXPECT_EQ(side, expected[g].side) << games[g][p];
            EXPECT_EQ(fullmove, expected[g].first_move + int(p)) << games[g][p];
        }
    }
}

}  // namespace
}  // namespace kelno
