/*
 * Builds the command list of a speed test from up to three optional numbers: threads, hash size
 * and total seconds. It records what the user typed and the full set of values used, then shares
 * the total time over the positions of the games, early plies receiving more than late ones.
 */
#include "kelno/engine/bench_positions.h"

#include <algorithm>
#include <cstdint>

#include "platform/memory/processor_topology.h"

namespace kelno {

int speedtest_default_threads() { return int(Platform::Memory::system_thread_count()); }

SpeedtestSetup speedtest_setup(std::istream& arguments) {
    SpeedtestSetup setup;
    int value = 0;
    // Once one number fails to parse, the stream stays failed, so the later ones take their
    // defaults too.
    if (arguments >> value) {
        setup.threads = value;
        setup.user_invocation += std::to_string(value);
    } else {
        setup.threads = speedtest_default_threads();
    }
    if (arguments >> value) {
        setup.hash_mb = value;
        setup.user_invocation += ' ';
        setup.user_invocation += std::to_string(value);
    } else {
        // The default hash grows with the threads: 8 threads give 1024.
        setup.hash_mb = setup.threads * 128;
    }
    int seconds = 150;
    if (arguments >> value) {
        seconds = value;
        setup.user_invocation += ' ';
        setup.user_invocation += std::to_string(value);
    }
    // The seconds are spread over the searches as move times: none may come out as 0 or
    // below, which would read as a search without a limit.
    if (seconds <= 0 || seconds > INT32_MAX / 1000) {
        setup.error =
            "speedtest seconds " + std::to_string(seconds) + " refused: not a positive number of seconds";
        return setup;
    }
    for (const int number : {setup.threads, setup.hash_mb, seconds}) {
        if (!setup.filled_invocation.empty()) setup.filled_invocation += ' ';
        setup.filled_invocation += std::to_string(number);
    }

    // The weight falls with the ply: 3125 at ply 1, 1000 at ply 35.
    const auto weight = [](std::size_t ply) { return 50000.0 / double(ply + 15); };
    float total = 0.0f;
    for (const auto& game : speedtest_games())
        for (std::size_t p = 1; p <= game.size(); ++p) total += float(weight(p));
    // Scales the weights so that they add up to the total in milliseconds.
    const float scale = float(std::int32_t(std::int64_t(seconds) * 1000)) / total;

    for (const auto& game : speedtest_games()) {
        setup.commands.push_back("ucinewgame");
        for (std::size_t p = 1; p <= game.size(); ++p) {
            setup.commands.push_back("position fen " + game[p - 1]);
            const auto movetime = std::max(1LL, static_cast<long long>(weight(p) * double(scale)));
            std::string go = "go movetime ";
            go += std::to_string(movetime);
            setup.commands.push_back(go);
        }
    }
    return setup;
}

}  // namespace kelno
