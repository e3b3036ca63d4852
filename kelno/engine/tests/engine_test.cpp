// The engine object: options and their actions, positions, thread texts and searches.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "kelno/engine/engine.h"
#include "kelno/engine/option_text.h"

namespace kelno {
namespace {

// One engine for the whole suite: building one loads both networks.
class EngineTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { engine = new Engine(std::string("kelno_engine_tests")); }
    static void TearDownTestSuite() {
        delete engine;
        engine = nullptr;
    }
    // The engine outlives each test, so its listeners still point at the previous fixture or at a
    // finished test's locals. They are replaced here before the next test can trigger them.
    void SetUp() override {
        engine->set_network_check_listener([](std::string_view) {});
        engine->set_no_moves_listener([](const InfoShort&) {});
        engine->set_iteration_listener([](const InfoIteration&) {});
        engine->set_full_info_listener([this](const InfoFull& r) {
            std::lock_guard<std::mutex> hold(lock);
            last_depth = r.depth;
        });
        engine->set_best_move_listener([this](std::string_view best, std::string_view) {
            std::lock_guard<std::mutex> hold(lock);
            best_move = std::string(best);
        });
    }
    // The lock is taken after the wait, not before it: the best-move listener needs the same lock,
    // and holding it while waiting could block the search for good.
    std::string search(const LimitsType& limits) {
        engine->start_search(limits);
        engine->wait_until_search_done();
        std::lock_guard<std::mutex> hold(lock);
        return best_move;
    }
    // Shared by the tests of the suite, so a test that changes an option has to put it back; the
    // defaults test may run after it.
    static Engine* engine;
    std::mutex lock;
    std::string best_move;
    int last_depth = 0;
};

Engine* EngineTest::engine = nullptr;

// The lookup of "hash" in lower case also shows that option names ignore case.
TEST_F(EngineTest, TwentyOptionsWithTheirDefaults) {
    const OptionsMap& o = engine->options_map();
    EXPECT_EQ(o.entries().size(), 20u);
    EXPECT_EQ(o.lookup("Threads").as_int(), 1);
    EXPECT_EQ(o.lookup("hash").as_int(), 16);
    EXPECT_EQ(o.lookup("NumaPolicy").as_text(), "auto");
    EXPECT_EQ(o.lookup("EvalFile").as_text(), "nn-5e0a6b3f41c7.nnue");
    EXPECT_EQ(o.lookup("Threads").max(), max_threads());
    EXPECT_GE(max_threads(), 1024);
}

// Setting Threads to the value it already has still runs the action and reports. The refused 0
// sends no message, so exactly one arrives.
TEST_F(EngineTest, ThreadsActionRebuildsAndReports) {
    std::vector<std::string> messages;
    engine->options_map().set_message_listener([&](const std::optional<std::string>& m) {
        if (m) messages.push_back(*m);
    });
    apply_setoption_text(engine->options_map(), "name Threads value 1");
    apply_setoption_text(engine->options_map(), "name Threads value 0");  // refused
    // The listener refers to the local messages vector, so it is removed before the ASSERT below
    // can leave the test.
    engine->options_map().set_message_listener({});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Using 1 thread");
    EXPECT_EQ(engine->thread_allocation_text(), "Using 1 thread");
}

// Moves after an illegal one are dropped, even legal ones: e2e5 fails, so e2e4 is not played and
// the start position stays. The last case shows that upper-case move text is accepted.
TEST_F(EngineTest, LoadPositionStopsAtTheFirstIllegalMove) {
    engine->load_position(start_fen, {"e2e4", "e7e5", "g1f3"});
    EXPECT_EQ(engine->position_fen(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2");
    engine->load_position(start_fen, {"e2e5", "e2e4"});
    EXPECT_EQ(engine->position_fen(), start_fen);
    engine->load_position(start_fen, {"e2e4", "E7E5"});
    EXPECT_EQ(engine->position_fen(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
}

// The two network lines come first and in this order, then at least one replica line; the number
// of replicas is left open. The variant returning a text instead of calling the listener must give
// none for networks that pass.
TEST_F(EngineTest, NetworkCheckTexts) {
    std::vector<std::string> texts;
    engine->set_network_check_listener([&](std::string_view t) { texts.emplace_back(t); });
    engine->check_networks();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "NNUE evaluation using nn-5e0a6b3f41c7.nnue (125MiB, (102384, 1024, 15, 32, 1))");
    EXPECT_EQ(texts[1], "NNUE evaluation using nn-a2d97c10e84b.nnue (6MiB, (22528, 128, 15, 32, 1))");
    EXPECT_EQ(texts[2].rfind("Network replica 1: ", 0), 0u);
    texts.clear();
    EXPECT_FALSE(engine->check_networks_text().has_value());
}

// In the first position Ra8 mates, as the king is shut in by its own pawns on f7, g7 and h7. In
// the last one Black is stalemated, so there is no move to search and the answer is the text
// "(none)" rather than an empty string.
TEST_F(EngineTest, SearchesReportTheirBestMove) {
    engine->load_position("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", {});
    LimitsType limits;
    limits.depth = 4;
    EXPECT_EQ(search(limits), "a1a8");
    // A second search without a new position starts from the same one.
    EXPECT_EQ(search(limits), "a1a8");
    engine->load_position("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", {});
    EXPECT_EQ(search(limits), "(none)");
}

TEST_F(EngineTest, HashResizeAndClear) {
    apply_setoption_text(engine->options_map(), "name Hash value 64");
    EXPECT_EQ(engine->options_map().lookup("Hash").as_int(), 64);
    // The maximum is 33554432. A value above it is refused, not cut down to the limit, so the
    // earlier 64 stays.
    apply_setoption_text(engine->options_map(), "name Hash value 33554433");  // one above the maximum
    EXPECT_EQ(engine->options_map().lookup("Hash").as_int(), 64);
    // A small table, so that the first clusters (which the fill measure reads) get entries.
    apply_setoption_text(engine->options_map(), "name Hash value 1");
    engine->load_position(start_fen, {});
    LimitsType limits;
    limits.depth = 9;
    search(limits);
    EXPECT_GT(engine->hash_occupancy(999), 0u);
    // The occupancy was above 0 just before, so the 0 after this button shows that the entries
    // were really dropped.
    apply_setoption_text(engine->options_map(), "name Clear Hash");
    EXPECT_EQ(engine->hash_occupancy(999), 0u);
    // Puts back the default of 16 that the options test expects from the shared engine.
    apply_setoption_text(engine->options_map(), "name Hash value 16");
}

}  // namespace
}  // namespace kelno
