/*
 * Turns the strength options into a level, uses it to pick a deliberately weaker root move, and
 * rebuilds the tail of a line through the tablebases. The pick adds a random push to the scores of
 * the first root moves, and its generator state is shared by the whole process under one lock. The
 * tablebase walk plays moves on the caller's position, first checking the existing line and then
 * lengthening it. It must undo exactly the moves left in the PV, so the PV and the board are kept
 * in step throughout.
 */
#include "kelno/search/skill.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <iostream>
#include <mutex>

#include "kelno/search/movegen.h"
#include "kelno/search/options.h"
#include "kelno/search/position.h"
#include "kelno/search/steady_clock.h"
#include "kelno/search/tablebase.h"

namespace kelno {

namespace {

// The process-wide state of the handicap's generator, seeded once from the clock.
std::uint64_t& skill_generator() {
    // Handed out by reference so that the pick can store the advanced state. Access it only while
    // holding the lock below.
    static std::uint64_t state = std::uint64_t(steady_now_ms());
    return state;
}

// Only the main search thread picks; the lock keeps a second engine in the process safe.
std::mutex skill_generator_lock;

}  // namespace

// The Elo counts only when the limit is switched on and the Elo is not 0; otherwise the plain
// skill level applies.
SkillHandicap::SkillHandicap(const OptionsMap& options) {
    if (!options.lookup("UCI_LimitStrength").as_int()) {
        level_ = options.lookup("Skill Level").as_int();
        return;
    }
    const int elo = options.lookup("UCI_Elo").as_int();
    if (elo == 0) {
        level_ = options.lookup("Skill Level").as_int();
        return;
    }
    // A cubic maps the Elo to a level: 1320 gives e = 0 and -0.31, clamped to 0; 2255 gives e =
    // 0.5 and about 5.28; 3190 gives e = 1 and about 18.38. The cap of 19 keeps the handicap
    // enabled for every Elo.
    const double e = double(elo - 1320) / 1870.0;
    level_ = std::clamp(((37.2473 * e - 40.8525) * e + 22.2943) * e - 0.311438, 0.0, 19.0);
}

PackedMove SkillHandicap::pick_move(const std::vector<RootMove>& root_moves, std::size_t multipv) {
    std::lock_guard<std::mutex> hold(skill_generator_lock);
    std::uint64_t state = skill_generator();
    const double weakness = 120.0 - 2.0 * level_;
    const Value top = root_moves[0].score;
    // The cap bounds the random part: at most 208 * 119 at level 0, far inside 32 bits.
    const int delta = std::min(top - root_moves[multipv - 1].score, 208);
    Value best_value = -value_infinite;
    for (std::size_t i = 0; i < multipv; ++i) {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        const std::uint32_t r = std::uint32_t(std::uint32_t(state) * 1332534557u);
        const std::uint32_t product = std::uint32_t(delta) * (r % std::uint32_t(weakness));
        // The sum is truncated to int before the division. At level 0 with scores 50 and 20, delta
        // is 30; a draw of 100 gives the second move (3000 + 3600) / 128 = 51, so 71, and it beats
        // a first move that drew 10 and reached 52.
        const int push = int(double(product) + double(top - root_moves[i].score) * weakness) / 128;
        if (root_moves[i].score + push >= best_value) {
            best_value = root_moves[i].score + push;
            picked_ = root_moves[i].pv[0];
        }
    }
    skill_generator() = state;
    return picked_;
}

void syzygy_extend_pv(const OptionsMap& options, const LimitsType& limits, Position& pos, RootMove& root_move,
                      Value& value, const TablebaseProbes& probes) {
    const std::int64_t start_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                      std::chrono::steady_clock::now().time_since_epoch())
                                      .count();
    const int move_overhead = options.lookup("Move Overhead").as_int();
    const bool rule50 = options.lookup("Syzygy50MoveRule").as_int();
    // Spends at most about half the move overhead: with 10 ms it trips once 5 ms have passed.
    // Without time management it never trips.
    const std::function<bool()> time_abort = [&] {
        if (!limits.uses_time_management()) return false;
        const std::int64_t now_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count();
        return 2.0 * double(now_ns - start_ns) / 1e6 > move_overhead;
    };

    // A deque keeps earlier entries at their addresses as it grows; the position was given
    // references to them.
    std::deque<StateInfo> states;
    auto make = [&](PackedMove m) {
        states.emplace_back();
        pos.make_move_unrecorded(m, states.back());
    };

    make(root_move.pv[0]);
    std::size_t ply = 1;
    while (ply < root_move.pv.size()) {
        const PackedMove expected = root_move.pv[ply];
        std::vector<RootMove> legal;
        for (PackedMove m : MoveList(pos)) legal.emplace_back(m);
        const TablebaseRootConfig config = probes.order_root_moves(options, pos, legal, false, time_abort);
        const auto it = std::find(legal.begin(), legal.end(), expected);
        // Keeps a PV move only while it ranks level with the best legal move.
        if (legal.empty() || it == legal.end() || legal[0].tb_rank != it->tb_rank) break;
        ++ply;
        make(expected);
        if (config.root_in_tablebases) {
            if ((rule50 && pos.draw_at_ply(int(ply))) || pos.repetition_draw(int(ply))) {
                pos.unmake_move(expected);
                states.pop_back();
                --ply;
                break;
            }
            if (time_abort()) break;
        }
    }
    // From here the PV holds exactly the moves standing on the board, which the unwinding relies
    // on.
    root_move.pv.resize(ply);

    while (!(rule50 && pos.draw_at_ply(0))) {
        if (time_abort()) break;
        std::vector<RootMove> legal;
        for (PackedMove m : MoveList(pos)) {
            RootMove rm(m);
            StateInfo st;
            pos.make_move_unrecorded(m, st);
            // Prefers moves that leave few replies, above all few captures: three quiet replies
            // and one capture cost 103, mate costs nothing. The probe's stable sort keeps this
            // order among equal ranks.
            for (PackedMove reply : MoveList(pos)) rm.tb_rank -= pos.is_capture(reply) ? 100 : 1;
            pos.unmake_move(m);
            legal.push_back(rm);
        }
        if (legal.empty()) break;
        std::stable_sort(legal.begin(), legal.end(),
                         [](const RootMove& a, const RootMove& b) { return a.tb_rank > b.tb_rank; });
        const TablebaseRootConfig config = probes.order_root_moves(options, pos, legal, true, time_abort);
        if (!config.root_in_tablebases || config.cardinality > 0) break;
        root_move.pv.push_back(legal[0].pv[0]);
        make(legal[0].pv[0]);
    }

    // Must be asked before the unwinding, while the board still shows the end of the line.
    if (pos.draw_at_ply(0)) value = 0;
    for (auto it = root_move.pv.rbegin(); it != root_move.pv.rend(); ++it) pos.unmake_move(*it);

    if (time_abort()) {
        // The engine shell's console lock guards its other lines; this is the only line
        // the search core writes itself.
        std::cout
            << "info string Syzygy based PV extension requires more time, increase Move Overhead as needed."
            << std::endl;
    }
}

}  // namespace kelno
