/*
 * Hands out one shared list of games, which is empty here.
 */
#include "kelno/engine/bench_positions.h"

namespace kelno {

const std::vector<std::vector<std::string>>& speedtest_games() {
    static const std::vector<std::vector<std::string>> games = {};
    return games;
}

}  // namespace kelno
