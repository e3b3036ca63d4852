// The training data file: games written and read back unchanged, and damaged or cut files
// refused with the file name and the offset of the fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/process.h"
#include "tools/nettrain/trainer.h"
#include "tools/nettrain/training_data.h"

namespace Kelno::Training {
namespace {

std::string temp_path(const std::string& name) {
    // The process id keeps test runs that share the folder apart.
    return (std::filesystem::path(::testing::TempDir()) /
            ("nettrain_" + std::to_string(platform::process_id()) + "_" + name))
        .string();
}

std::vector<TrainingGame> sample_games() {
    std::vector<TrainingGame> games;
    for (std::uint32_t g = 0; g < 3; ++g) {
        TrainingGame game;
        game.number = g * 2;  // numbers only increase; gaps are allowed
        game.result = static_cast<std::int8_t>(static_cast<int>(g) - 1);
        for (int i = 0; i < static_cast<int>(g) * 5; ++i) {
            TrainingPosition p;
            p.occupancy = 0x1000000000000010ull | (1ull << (20 + i));  // e1, e8 and one more piece
            p.set_piece_at_index(0, 6);                                // white king
            p.set_piece_at_index(1, i % 2 ? 9 : 1);                    // a pawn of either colour
            p.set_piece_at_index(2, 14);                               // black king
            p.score = static_cast<std::int16_t>(i * 1000 - 3000);
            p.side_to_move = static_cast<std::uint8_t>(i % 2);
            p.halfmove_clock = static_cast<std::uint8_t>(i * 20);
            game.positions.push_back(p);
        }
        games.push_back(game);
    }
    return games;
}

std::string write_sample(const std::string& name) {
    const std::string path = temp_path(name);
    TrainingDataWriter w;
    std::string error;
    EXPECT_TRUE(w.open(path, 0, &error)) << error;
    for (const TrainingGame& g : sample_games()) EXPECT_TRUE(w.write(g));
    w.close();
    return path;
}

std::vector<char> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(TrainingData, GamesRoundTrip) {
    const std::string path = write_sample("round_trip.bin");
    std::vector<TrainingGame> read;
    const ScanResult r = read_training_file(path, [&](const TrainingGame& g) { read.push_back(g); });
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(read, sample_games());
    EXPECT_EQ(r.games, 3u);
    EXPECT_EQ(r.positions, 15u);
    EXPECT_EQ(r.last_game, 4);
    EXPECT_EQ(r.end_offset, read_bytes(path).size());
}

TEST(TrainingData, AppendingContinuesAFile) {
    const std::string path = write_sample("append.bin");
    const ScanResult first = read_training_file(path, nullptr);
    TrainingDataWriter w;
    std::string error;
    ASSERT_TRUE(w.open(path, first.end_offset, &error)) << error;
    TrainingGame more = sample_games()[2];
    more.number = 9;
    ASSERT_TRUE(w.write(more));
    w.close();
    const ScanResult r = read_training_file(path, nullptr);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.games, 4u);
    EXPECT_EQ(r.last_game, 9);
}

TEST(TrainingData, DamagedFilesAreRefusedWithNameAndOffset) {
    const std::string path = write_sample("damaged_source.bin");
    const std::vector<char> good = read_bytes(path);
    const std::size_t first_block = 16;
    const std::size_t second_block = first_block + 12 + 0 * 28 + 4;  // game 0 has no positions
    struct Case {
        const char* name;
        std::size_t cut;     // keep this many bytes (0: all)
        std::size_t flip;    // byte to change (0: none)
        bool extra;          // append stray bytes
        std::size_t offset;  // offset the message must name
    };
    const Case cases[] = {
        {"cut inside the header", 10, 0, false, 0},
        {"cut inside a block", good.size() - 3, 0, false, second_block + 12 + 5 * 28 + 4},
        {"cut inside a block head", second_block + 5, 0, false, second_block},
        {"changed position byte", 0, second_block + 12 + 3, false, second_block},
        {"changed block marker", 0, second_block, false, second_block},
        {"changed version", 0, 8, false, 0},
        {"stray bytes after the last block", 0, 0, true, good.size()},
    };
    for (const Case& c : cases) {
        std::vector<char> bytes = good;
        if (c.cut) bytes.resize(c.cut);
        if (c.flip) bytes[c.flip] = static_cast<char>(bytes[c.flip] ^ 0x20);
        if (c.extra) bytes.insert(bytes.end(), {'x', 'y', 'z'});
        const std::string damaged = temp_path("damaged.bin");
        write_bytes(damaged, bytes);
        int games = 0;
        const ScanResult r = read_training_file(damaged, [&](const TrainingGame&) { ++games; });
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.error.find(damaged), std::string::npos) << c.name << ": " << r.error;
        EXPECT_NE(r.error.find("offset " + std::to_string(c.offset) + ":"), std::string::npos)
            << c.name << ": " << r.error;
    }
    // "cut inside a block": the second game's block spans up to the third game's start.
    EXPECT_FALSE(read_training_file(temp_path("missing.bin"), nullptr).ok);
}

TEST(TrainingData, ACutLastBlockCanBeDroppedWhenContinuing) {
    const std::string path = write_sample("torn.bin");
    std::vector<char> bytes = read_bytes(path);
    const std::size_t whole = bytes.size();
    bytes.resize(whole - 7);
    write_bytes(path, bytes);
    const ScanResult r = read_training_file(path, nullptr, true);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.torn_tail);
    EXPECT_EQ(r.games, 2u);
    EXPECT_EQ(r.end_offset, whole - (12 + 10 * 28 + 4));
}

TEST(TrainingData, ImpossiblePositionRecordsAreRefused) {
    TrainingGame g;
    g.number = 1;
    TrainingPosition p;
    p.occupancy = 0x3;  // two pieces, but the second piece code is 7, which does not exist
    p.set_piece_at_index(0, 6);
    p.set_piece_at_index(1, 7);
    g.positions.push_back(p);
    const std::string path = temp_path("impossible.bin");
    TrainingDataWriter w;
    std::string error;
    ASSERT_TRUE(w.open(path, 0, &error));
    ASSERT_TRUE(w.write(g));
    w.close();
    const ScanResult r = read_training_file(path, nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("offset 28: impossible position record"), std::string::npos) << r.error;
}

// Validation by held-out games: the last games read are the validation set, whole, and
// none of their positions is among the training ones; the rest trains, each position once.
TEST(TrainingData, HeldOutGamesAreWholeAndNeverTrained) {
    const std::string a = write_sample("held_a.bin"), b = write_sample("held_b.bin");
    TrainingSet set;
    std::string error;
    ASSERT_TRUE(load_training_set({a, b}, &set, &error)) << error;
    ASSERT_EQ(set.positions.size(), 30u);  // per file: games of 0, 5 and 10 positions
    ASSERT_EQ(set.game_begins, (std::vector<std::size_t>{0, 0, 5, 15, 15, 20}));
    const struct {
        std::size_t games, validation, first;  // held-out games, their positions, first index
    } cases[] = {{0, 0, 30}, {1, 10, 20}, {2, 15, 15}, {4, 25, 5}, {6, 30, 0}, {9, 30, 0}};
    for (const auto& c : cases) {
        std::vector<std::uint32_t> order;
        EXPECT_EQ(held_out_game_order(set, c.games, 7, &order), c.validation) << c.games;
        ASSERT_EQ(order.size(), 30u);
        std::vector<int> seen(30, 0);
        for (std::size_t k = 0; k < order.size(); ++k) {
            ++seen[order[k]];
            EXPECT_EQ(order[k] >= c.first, k < c.validation) << c.games << " games, at " << k;
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 30) << c.games;
    }
    std::remove(a.c_str());
    std::remove(b.c_str());
}

// A filter takes only the positions it accepts; games left with none are not games of the set,
// so held-out games are counted among those that keep a position.
TEST(TrainingData, AFilterKeepsItsPositionsAndTheirGames) {
    const std::string a = write_sample("filter_a.bin"), b = write_sample("filter_b.bin");
    TrainingSet set;
    std::string error;
    ASSERT_TRUE(load_training_set({a, b}, &set, &error,
                                  [](const TrainingPosition& p) { return p.score > 0; }))
        << error;
    // Per file: the 5-position game keeps its last position, the 10-position game its last six.
    ASSERT_EQ(set.positions.size(), 14u);
    ASSERT_EQ(set.results.size(), 14u);
    EXPECT_EQ(set.game_begins, (std::vector<std::size_t>{0, 1, 7, 8}));
    for (const TrainingPosition& p : set.positions) EXPECT_GT(p.score, 0);
    std::vector<std::uint32_t> order;
    EXPECT_EQ(held_out_game_order(set, 1, 7, &order), 6u);
    std::remove(a.c_str());
    std::remove(b.c_str());
}

}  // namespace
}  // namespace Kelno::Training
