// The "bench" command list from its arguments.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "kelno/engine/bench_positions.h"

namespace kelno {
namespace {

std::vector<std::string> list_of(const std::string& arguments, const std::string& fen = "8/8/8/8/8/8/8/K6k w - - 0 1") {
    std::istringstream words(arguments);
    return bench_command_list(fen, words);
}

TEST(BenchCommandList, DefaultsGiveOneHundredAndSixCommands) {
    const auto list = list_of("");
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
        setoptions += line.rfind("setoption", 0) == 0;
        searches += line == "go depth 13";
    }
    EXPECT_EQ(setoptions, 5);
    EXPECT_EQ(searches, 50);
}

TEST(BenchCommandList, CurrentPositionWithNodes) {
    const auto list = list_of("64 4 1000 current nodes");
    const std::vector<std::string> expected = {"setoption name Threads value 4", "setoption name Hash value 64",
                                               "ucinewgame", "position fen 8/8/8/8/8/8/8/K6k w - - 0 1",
                                               "go nodes 1000"};
    EXPECT_EQ(list, expected);
}

TEST(BenchCommandList, EvalAfterEveryPosition) {
    const auto list = list_of("16 1 13 default eval");
    ASSERT_EQ(list.size(), 106u);
    EXPECT_EQ(list[5], "eval");
}

TEST(BenchCommandList, PositionFileLines) {
    const std::string path = ::testing::TempDir() + "kelno_bench_positions.txt";
    {
        std::ofstream file(path);
        file << "8/8/8/8/8/8/8/K6k w - - 0 1\n\nsetoption name Hash value 1\n4k3/8/8/8/8/8/8/4K3 b - - 0 1\n";
    }
    const auto list = list_of("1 1 3 " + path + " depth");
    const std::vector<std::string> expected = {
        "setoption name Threads value 1", "setoption name Hash value 1", "ucinewgame",
        "position fen 8/8/8/8/8/8/8/K6k w - - 0 1", "go depth 3", "setoption name Hash value 1",
        "position fen 4k3/8/8/8/8/8/8/4K3 b - - 0 1", "go depth 3"};
    EXPECT_EQ(list, expected);
    std::remove(path.c_str());
}

}  // namespace
}  // namespace kelno
