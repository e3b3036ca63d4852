// The self-play generator: a short run gives the same file for a seed whatever the number
// of threads, continues a file it finds (dropping a cut last block), and keeps its rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/process.h"
#include "tools/netgen/network_expansion.h"
#include "tools/nettrain/position_features.h"
#include "tools/nettrain/training_data.h"
#include "tools/selfplay/self_play.h"

namespace Kelno::SelfPlay {
namespace {

namespace fs = std::filesystem;

// A path of this process's own: test runs that share the folder stay apart.
fs::path scratch(const std::string& name) {
    return fs::path(::testing::TempDir()) /
           ("selfplay_" + std::to_string(platform::process_id()) + "_" + name);
}

std::vector<char> bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SelfPlayRun : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The material networks as files: the test binary has no built-in copies.
        folder = new fs::path(scratch("networks"));
        fs::create_directories(*folder);
        std::string error;
        ASSERT_TRUE(NetGen::write_network_file(*folder, NetGen::kBig, nullptr, "", &error)) << error;
        ASSERT_TRUE(NetGen::write_network_file(*folder, NetGen::kSmall, nullptr, "", &error)) << error;
    }
    static void TearDownTestSuite() {
        fs::remove_all(*folder);
        delete folder;
    }

    SelfPlaySettings settings(const std::string& name, int threads, std::uint64_t games) const {
        SelfPlaySettings s;
        s.output = scratch(name).string();
        fs::remove(s.output);
        s.seed = 42;
        s.threads = threads;
        s.nodes = 200;
        s.max_games = games;
        s.progress_seconds = 0;
        s.big_network = (*folder / NetGen::kBig.file_name).string();
        s.small_network = (*folder / NetGen::kSmall.file_name).string();
        return s;
    }
    static inline fs::path* folder = nullptr;
};

TEST_F(SelfPlayRun, SameSeedSameFileWhateverTheThreads) {
    const SelfPlaySettings one = settings("one.bin", 1, 3);
    const SelfPlaySettings two = settings("two.bin", 2, 3);
    std::string error;
    ASSERT_TRUE(run_self_play(one, &error)) << error;
    ASSERT_TRUE(run_self_play(two, &error)) << error;
    EXPECT_EQ(bytes_of(one.output), bytes_of(two.output));

    std::vector<Training::TrainingGame> games;
    const Training::ScanResult r = Training::read_training_file(
        one.output, [&](const Training::TrainingGame& g) { games.push_back(g); });
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(games.size(), 3u);
    EXPECT_GT(r.positions, 100u);
    for (std::size_t i = 0; i < games.size(); ++i) {
        EXPECT_EQ(games[i].number, i);
        for (const Training::TrainingPosition& p : games[i].positions) {
            Training::PositionFeatures f;
            ASSERT_TRUE(Training::extract_features(p, &f));
            EXPECT_LT(std::abs(p.score), 31000);  // no mate scores
        }
    }
}

TEST_F(SelfPlayRun, AnInterruptedFileIsContinued) {
    const SelfPlaySettings whole = settings("whole.bin", 1, 3);
    std::string error;
    ASSERT_TRUE(run_self_play(whole, &error)) << error;

    SelfPlaySettings part = settings("part.bin", 1, 2);
    ASSERT_TRUE(run_self_play(part, &error)) << error;
    // An interrupted write: the file ends a few bytes into a third game's block.
    {
        std::ofstream out(part.output, std::ios::binary | std::ios::app);
        out.write("KGAM\x02\x00", 6);
    }
    part.max_games = 3;
    ASSERT_TRUE(run_self_play(part, &error)) << error;
    EXPECT_EQ(bytes_of(part.output), bytes_of(whole.output));
}

TEST_F(SelfPlayRun, ADamagedFileIsNotContinued) {
    SelfPlaySettings s = settings("damaged.bin", 1, 1);
    std::string error;
    ASSERT_TRUE(run_self_play(s, &error)) << error;
    std::vector<char> b = bytes_of(s.output);
    b[16 + 12 + 5] ^= 0x40;  // inside the first game's first position
    {
        std::ofstream out(s.output, std::ios::binary | std::ios::trunc);
        out.write(b.data(), static_cast<std::streamsize>(b.size()));
    }
    s.max_games = 2;
    EXPECT_FALSE(run_self_play(s, &error));
    EXPECT_NE(error.find(s.output + ": offset 16: damaged game block"), std::string::npos) << error;
    EXPECT_EQ(bytes_of(s.output), b);  // left as it was
}

}  // namespace
}  // namespace Kelno::SelfPlay
