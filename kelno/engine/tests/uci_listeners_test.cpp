// The bench and the speed test replace the search's listeners while they run (the bench
// counts the nodes of the full reports into one of its locals, the speed test silences
// every report) and leave in place the ones they found, however they end: a listener left
// behind by the bench would write into its counter after the bench has returned.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <typeinfo>
#include <vector>

#include "kelno/engine/tests/uci_process.h"
#include "kelno/engine/uci_loop.h"

namespace kelno::testing {
namespace {

// The kinds of the five listeners in place (each listener is a lambda of its own kind).
std::vector<const std::type_info*> listener_kinds(const Engine& engine) {
    const UpdateContext& listeners = engine.search_listeners();
    return {&listeners.on_no_moves.target_type(), &listeners.on_full_info.target_type(),
            &listeners.on_iteration.target_type(), &listeners.on_best_move.target_type(),
            &engine.network_check_listener().target_type()};
}

TEST(UciListeners, BenchAndSpeedTestLeaveTheListenersTheyFound) {
    char program[] = "kelno_engine_tests";
    char* arguments[] = {program, nullptr};
    UCIEngine loop(1, arguments);
    const std::vector<const std::type_info*> before = listener_kinds(loop.engine());
    for (const std::type_info* kind : before) ASSERT_NE(*kind, typeid(void));

    // A bench whose file ends it on the way, by a setoption whose value is no number.
    const std::string failing = scratch_path("listeners_failing.epd");
    std::ofstream(failing) << start_fen << "\nsetoption name Hash value abc\n" << start_fen << "\n";
    const std::string commands[] = {
        "bench 16 1 2 current depth",          // to its end
        "bench 16 1 2 " + failing + " depth",  // ended by the error
        "bench 16 1 0",                        // refused before it starts
        "speedtest 1 16 1",                    // to its end
        "speedtest 1 16 0",                    // refused before it starts
    };
    for (const std::string& command : commands) {
        EXPECT_TRUE(loop.execute(command));
        const std::vector<const std::type_info*> after = listener_kinds(loop.engine());
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(*after[i], *before[i]) << "listener " << i << " after " << command;
    }
    std::remove(failing.c_str());
}

}  // namespace
}  // namespace kelno::testing
