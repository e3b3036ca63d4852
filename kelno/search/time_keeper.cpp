/*
 * Turns clock, increment and moves to go into the soft and hard limits of one move. The plan fixes
 * its unit first, then estimates the time usable over the coming moves and takes a share that
 * grows with the game ply. In node mode a budget kept between moves replaces the clock, and
 * spend_nodes lowers it.
 */
#include "kelno/search/time_keeper.h"

#include <algorithm>
#include <cmath>

#include "kelno/search/options.h"

namespace kelno {

void TimeKeeper::plan_move(LimitsType& limits, Colour us, int game_ply, const OptionsMap& options,
                           double& game_time_scale) {
    std::int64_t npms = options.lookup("nodestime").as_int();
    start_time_ = limits.start_time;
    nodes_as_time_ = npms != 0;
    // Without a clock, the limits of the previous plan stay in place; only the start time and the
    // unit are renewed.
    if (limits.time[us] == 0) return;
    // A clock already run out (negative) plans as the smallest clock, 1 ms, so that the
    // plan stays finite and the search moves at once.
    if (limits.time[us] < 0) limits.time[us] = 1;

    std::int64_t overhead = options.lookup("Move Overhead").as_int();
    if (nodes_as_time_) {
        // -1 means no budget yet: the first plan converts the clock, later ones ignore the clock
        // passed in and use what is left.
        if (available_nodes_ == -1) available_nodes_ = npms * limits.time[us];
        limits.time[us] = available_nodes_;
        limits.inc[us] *= npms;
        limits.nodes_per_ms = npms;
        overhead *= npms;
    } else {
        npms = 1;
    }

    const std::int64_t clock = limits.time[us];
    const int mtg = limits.movestogo;
    const std::int64_t scaled = clock / npms;
    std::int64_t centi_mtg = mtg == 0 ? 5051 : std::min<std::int64_t>(std::int64_t(mtg) * 100, 5000);
    // Under one second the horizon shrinks with the clock: 200 ms gives 1010, about ten moves.
    if (scaled < 1000) centi_mtg = std::int64_t(double(scaled) * 5.051);

    std::int64_t time_left =
        clock + (limits.inc[us] * (centi_mtg - 100) - overhead * (200 + centi_mtg)) / 100;
    if (time_left <= 0) time_left = 1;

    double opt_scale, max_scale;
    if (mtg == 0) {
        if (game_time_scale < 0) game_time_scale = 0.3128 * std::log10(double(time_left)) - 0.4354;
        // A clock below one node-millisecond reads as the smallest one: log10 stays finite.
        const double log_time = std::log10(double(std::max<std::int64_t>(scaled, 1)) / 1000.0);
        const double opt_constant = std::min(0.0032116 + 0.000321123 * log_time, 0.00508017);
        const double max_constant = std::max(3.3977 + 3.0395 * log_time, 2.94761);
        // time_left also counts increments not yet received, so the second bound holds the share
        // to about 21% of the real clock before game_time_scale applies.
        opt_scale = std::min(0.0121431 + std::pow(game_ply + 2.94693, 0.461073) * opt_constant,
                             0.213035 * double(clock) / double(time_left)) *
                    game_time_scale;
        max_scale = std::min(6.67704, max_constant + game_ply / 11.9847);
    } else {
        opt_scale = std::min((0.88 + game_ply / 116.4) / (double(centi_mtg) / 100.0),
                             0.88 * double(clock) / double(time_left));
        max_scale = 1.3 + 0.11 * (double(centi_mtg) / 100.0);
    }

    soft_limit_ = std::int64_t(opt_scale * double(time_left));
    // A 60000 ms clock with 10 ms overhead caps this at 49500 - 10 = 49490 ms.
    hard_limit_ =
        std::int64_t(std::min(max_scale * double(soft_limit_), 0.825179 * double(clock) - double(overhead))) -
        10;
    if (options.lookup("Ponder").as_int()) soft_limit_ += soft_limit_ / 4;
}

// Stops at 0, so that a spent budget is never taken for the -1 that requests a new one.
std::int64_t TimeKeeper::spend_nodes(std::int64_t n) {
    available_nodes_ = std::max<std::int64_t>(available_nodes_ - n, 0);
    return available_nodes_;
}

}  // namespace kelno
