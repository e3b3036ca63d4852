/*
 * Root moves are played one at a time on the board, looked up in the endgame tables, taken back
 * and given a rank to sort by and a score to show. The entry point, tablebase_order_root_moves,
 * tries the DTZ ranking first and falls back on the WDL ranking when a DTZ probe fails. Both
 * rankings overwrite the ranks from the start of the list, so a failed attempt leaves nothing the
 * next one relies on. The returned config tells the search how many pieces it may still probe at.
 * The other two entry points print the lookups for a board and pack the probes into callbacks.
 */
#include "kelno/engine/tablebase_root.h"

#include <algorithm>
#include <iomanip>
#include <ostream>

#include "kelno/engine/tablebase_probe.h"
#include "kelno/engine/tablebase_registry.h"
#include "kelno/search/movegen.h"
#include "kelno/search/options.h"
#include "kelno/search/position.h"

namespace kelno::Tablebases {

namespace {

bool no_legal_move(const Position& pos) { return count_legal_moves(pos) == 0; }

}  // namespace

// Returns false as soon as a probe fails or time_abort answers true. Moves ranked before that keep
// their new values, so the caller has to rank again or reset them.
bool tablebase_root_dtz_rank(Position& pos, std::vector<RootMove>& moves, bool rule50, bool rank_dtz,
                             const std::function<bool()>& time_abort) {
    ProbeStatus status = PROBE_OK;
    // Clock and repetition are read before the loop because they describe the root; inside it the
    // position is one move further on.
    const int clock = pos.halfmove_clock();
    const bool repeated = pos.repetition_since_irreversible();
    const int bound = rule50 ? 130972 : 1;
    for (RootMove& rm : moves) {
        const PackedMove m = rm.pv[0];
        StateInfo st;
        pos.make_move_unrecorded(m, st);
        int dtz;
        // After a capture or pawn move the distance to zeroing starts afresh, so the WDL result
        // alone picks the value, negated because the opponent is now to move. With rule50 off,
        // only a repetition makes the next case a draw.
        if (pos.halfmove_clock() == 0) {
            status = PROBE_OK;
            dtz = ZeroingDtz[-wdl_capture_search(pos, &status) + 2];
        } else if ((rule50 && pos.draw_at_ply(1)) || pos.repetition_draw(1)) {
            dtz = 0;
        } else {
            dtz = -tablebase_dtz_lookup(pos, &status);
            // Counts the root move itself, away from zero: a lookup giving 3 becomes 4, and -3
            // becomes -4; a draw stays 0.
            dtz += (dtz > 0) - (dtz < 0);
        }
        // A move that mates at once gets the smallest winning distance, so no other win ranks
        // above it.
        if (pos.checkers() && dtz == 2 && no_legal_move(pos)) dtz = 1;
        pos.unmake_move(m);
        if (time_abort() || status == PROBE_FAIL) return false;

        // Ranks fall in bands: wins within the 50-move limit at the top, doubtful ones near
        // 131072, draws at 0, losses mirrored. With rank_dtz, dtz 10 at clock 20 gives 262134; dtz
        // 90 at clock 20 gives 131072 - 110 = 130962. A loss with dtz -10 gives -262134, so a
        // longer defence ranks higher.
        int r;
        if (dtz > 0)
            r = dtz + clock <= 99 && !repeated ? 262144 - (rank_dtz ? dtz : 0) : 131072 - (dtz + clock);
        else if (dtz < 0)
            r = -2 * dtz + clock < 100 ? -262144 - (rank_dtz ? dtz : 0) : -131072 + (-dtz + clock);
        else
            r = 0;
        // With rule50 the bound 130972 is 131072 - 100, so a rank of 130962 is no full win:
        // (130962 - 130872) * 208 / 200 shows 93. The max and min keep such results at 3 or more
        // from zero. Without rule50 the bound is 1 and any nonzero rank shows the full score.
        int score;
        if (r >= bound)
            score = 31753;
        else if (r > 0)
            score = std::max(3, r - 130872) * 208 / 200;
        else if (r == 0)
            score = 0;
        else if (r > -bound)
            score = std::min(-3, r + 130872) * 208 / 200;
        else
            score = -31753;
        rm.tb_rank = r;
        rm.tb_score = score;
    }
    return true;
}

// Coarser than the DTZ ranking: moves with the same result share a rank, so it cannot show which
// win makes progress. A w of 1 gets rank 262043 and scores 2 with rule50, 31753 without.
bool tablebase_root_wdl_rank(Position& pos, std::vector<RootMove>& moves, bool rule50) {
    if (moves.empty()) return true;
    ProbeStatus status = PROBE_OK;
    for (RootMove& rm : moves) {
        const PackedMove m = rm.pv[0];
        StateInfo st;
        pos.make_move_unrecorded(m, st);
        int w = 0;
        if (!pos.draw_at_ply(1)) {
            status = PROBE_OK;
            w = -wdl_capture_search(pos, &status);
        }
        pos.unmake_move(m);
        if (status == PROBE_FAIL) return false;
        rm.tb_rank = WdlRootRank[w + 2];
        rm.tb_score = rule50 ? WdlRootScore[w + 2] : w > 0 ? 31753 : w < 0 ? -31753 : 0;
    }
    return true;
}

TablebaseRootConfig tablebase_order_root_moves(const OptionsMap& options, Position& pos,
                                               std::vector<RootMove>& moves, bool rank_dtz,
                                               const std::function<bool()>& time_abort) {
    TablebaseRootConfig config;
    if (moves.empty()) return config;
    config.use_rule50 = options.lookup("Syzygy50MoveRule").as_int() != 0;
    config.probe_depth = options.lookup("SyzygyProbeDepth").as_int();
    config.cardinality = options.lookup("SyzygyProbeLimit").as_int();
    // With a limit of 7 and tables of up to 5 pieces, cardinality becomes 5 and the depth
    // condition drops to 0.
    if (config.cardinality > tablebase_max_cardinality()) {
        config.cardinality = tablebase_max_cardinality();
        config.probe_depth = 0;
    }
    bool by_dtz = rank_dtz;
    if (config.cardinality >= popcount(pos.pieces()) && pos.castling_rights() == 0) {
        config.root_in_tablebases = tablebase_root_dtz_rank(
            pos, moves, options.lookup("Syzygy50MoveRule").as_int() != 0, rank_dtz, time_abort);
        by_dtz = true;
        // A DTZ attempt stopped by the clock must not start a second round of probes; only a
        // failed one does.
        if (!config.root_in_tablebases && !time_abort()) {
            config.root_in_tablebases =
                tablebase_root_wdl_rank(pos, moves, options.lookup("Syzygy50MoveRule").as_int() != 0);
            by_dtz = false;
        }
    }
    if (config.root_in_tablebases) {
        // The stable sort keeps the earlier order among moves of equal rank.
        std::stable_sort(moves.begin(), moves.end(),
                         [](const RootMove& a, const RootMove& b) { return a.tb_rank > b.tb_rank; });
        // Probing inside the search stays on only for a winning root ranked by WDL, where the
        // ranks don't tell how to make progress.
        if (by_dtz || moves[0].tb_score <= 0) config.cardinality = 0;
    } else {
        // Clears the ranks a broken-off attempt may have left on part of the list.
        for (RootMove& rm : moves) rm.tb_rank = 0;
    }
    return config;
}

void write_board_tablebase_lines(std::ostream& out, const Position& pos) {
    if (tablebase_max_cardinality() < popcount(pos.pieces()) || pos.castling_rights()) return;
    // The lookups make and take back moves: they run on a copy set again from the FEN.
    StateInfo st;
    Position copy;
    copy.set_from_fen(pos.to_fen(), pos.chess960(), &st);
    ProbeStatus wdl_status, dtz_status;
    const int wdl = tablebase_wdl_lookup(copy, &wdl_status);
    const int dtz = tablebase_dtz_lookup(copy, &dtz_status);
    // The number in parentheses is the ProbeStatus; at 0 the probe failed and the value before it
    // means nothing.
    out << "\nTablebases WDL: " << std::setw(4) << wdl << " (" << int(wdl_status) << ")"
        << "\nTablebases DTZ: " << std::setw(4) << dtz << " (" << int(dtz_status) << ")";
}

TablebaseProbes installed_probes() {
    TablebaseProbes probes;
    probes.wdl_lookup = [](Position& pos, int* status) {
        // The callback reports through an int*, to which a ProbeStatus* does not convert, hence
        // the local and the copy.
        ProbeStatus s;
        const int v = tablebase_wdl_lookup(pos, &s);
        *status = s;
        return v;
    };
    probes.order_root_moves = [](const OptionsMap& options, Position& pos, std::vector<RootMove>& moves,
                                 bool rank_dtz, const std::function<bool()>& time_abort) {
        return tablebase_order_root_moves(options, pos, moves, rank_dtz, time_abort);
    };
    return probes;
}

}  // namespace kelno::Tablebases
