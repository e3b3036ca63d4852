#include "kelno/engine/tablebase_probe.h"

#include <deque>

#include "kelno/engine/tablebase_decode.h"
#include "kelno/engine/tablebase_index.h"
#include "kelno/engine/tablebase_registry.h"
#include "kelno/search/movegen.h"
#include "kelno/search/position.h"

namespace kelno::Tablebases {

namespace {

bool only_kings(const Position& pos) { return popcount(pos.pieces()) == 2; }

bool is_zeroing(const Position& pos, PackedMove m) {
    return pos.is_capture(m) || type_of(pos.moved_piece(m)) == pawn;
}

// Makes a move for a probe; the record lives as long as the child is looked at.
struct ProbeMove {
    ProbeMove(Position& pos, PackedMove m) : pos(pos), move(m) { pos.make_move_unrecorded(m, state); }
    ~ProbeMove() { pos.unmake_move(move); }
    Position& pos;
    PackedMove move;
    StateInfo state;
};

int sign_of(int v) { return (v > 0) - (v < 0); }

// The WDL table's value of a position without captures resolved; PROBE_FAIL when absent.
WdlScore table_wdl(const Position& pos, ProbeStatus* status) {
    if (only_kings(pos)) return WDL_DRAW;
    TablebaseTable* record = tablebase_registry().find(TableKind::WDL, pos.current_state()->material_key);
    if (!record || !record->ensure_mapped(pos)) {
        *status = PROBE_FAIL;
        return WDL_DRAW;
    }
    return WdlScore(table_value_of_position(pos, *record, WDL_DRAW, status));
}

// The best value among the zeroing moves (all captures, or also pawn moves), each child
// valued by the capture search. Sets *counted and whether every legal move was counted.
struct ZeroingResult {
    int best = WDL_LOSS;
    bool all_counted = false;
    bool winning = false;
};

ZeroingResult zeroing_search(Position& pos, ProbeStatus* status, bool pawn_moves_too) {
    ZeroingResult r;
    PackedMove moves[max_moves];
    PackedMove* const end = generate_legal_moves(pos, moves);
    int counted = 0;
    for (PackedMove* m = moves; m != end; ++m) {
        if (!(pos.is_capture(*m) || (pawn_moves_too && type_of(pos.moved_piece(*m)) == pawn))) continue;
        int v;
        {
            ProbeMove child(pos, *m);
            v = -wdl_capture_search(pos, status);
        }
        if (*status == PROBE_FAIL) return r;
        ++counted;
        if (v > r.best) {
            r.best = v;
            if (v == WDL_WIN) {
                r.winning = true;
                return r;
            }
        }
    }
    r.all_counted = counted > 0 && counted == int(end - moves);
    return r;
}

}  // namespace

int table_value_of_position(const Position& pos, const TablebaseTable& record, WdlScore wdl,
                            ProbeStatus* status) {
    const std::uint64_t material = pos.current_state()->material_key;
    const bool flip = material != record.key || (record.key == record.key2 && pos.side_to_move() == black);
    Placement placement;
    for (Bitboard b = pos.pieces(); b;) {
        const Square s = pop_lsb(b);
        placement.squares[placement.count] = s;
        placement.pieces[placement.count++] = pos.piece_on(s);
    }
    TableLocation where;
    if (!locate_placement(record, placement, flip, pos.side_to_move(), &where)) {
        *status = PROBE_FAIL;
        return 0;
    }
    if (record.kind == TableKind::DTZ) {
        const SubtableInfo& d = record.subtables[where.file][0];
        if ((d.flags & SIDE_TO_MOVE) != where.side && !(record.key == record.key2 && !record.has_pawns)) {
            *status = PROBE_CHANGE_SIDE;
            return 0;
        }
    }
    const SubtableInfo& d = record.subtables[where.file][record.kind == TableKind::WDL ? where.side : 0];
    int value;
    if (!decode_table_value(d, where.index, &value)) {
        *status = PROBE_FAIL;
        return 0;
    }
    if (record.kind == TableKind::WDL) return value - 2;

    if (d.flags & MAPPED) {
        static constexpr int sections[5] = {1, 3, 0, 2, 0};
        const int section = sections[wdl + 2];
        if (value >= d.value_map_counts[section]) {
            *status = PROBE_FAIL;
            return 0;
        }
        const std::size_t entry = std::size_t(d.value_map_offsets[section]) + std::size_t(value);
        value = d.flags & WIDE_MAP ? record.value_map[2 * entry] | record.value_map[2 * entry + 1] << 8
                                   : record.value_map[entry];
    }
    if ((wdl == WDL_WIN && !(d.flags & WIN_IN_PLIES)) || (wdl == WDL_LOSS && !(d.flags & LOSS_IN_PLIES)) ||
        wdl == WDL_CURSED_WIN || wdl == WDL_BLESSED_LOSS)
        value *= 2;
    return value + 1;
}

WdlScore wdl_capture_search(Position& pos, ProbeStatus* status) {
    const ZeroingResult z = zeroing_search(pos, status, false);
    if (*status == PROBE_FAIL) return WDL_DRAW;
    if (z.winning) {
        *status = PROBE_ZEROING_BEST;
        return WDL_WIN;
    }
    if (z.all_counted) {
        *status = PROBE_ZEROING_BEST;
        return WdlScore(z.best);
    }
    const WdlScore value = table_wdl(pos, status);
    if (*status == PROBE_FAIL) return WDL_DRAW;
    if (value > z.best) {
        *status = PROBE_OK;
        return value;
    }
    *status = z.best > 0 ? PROBE_ZEROING_BEST : PROBE_OK;
    return WdlScore(z.best);
}

WdlScore tablebase_wdl_lookup(Position& pos, ProbeStatus* status) {
    *status = PROBE_OK;
    return wdl_capture_search(pos, status);
}

int tablebase_dtz_lookup(Position& pos, ProbeStatus* status) {
    *status = PROBE_OK;
    const ZeroingResult z = zeroing_search(pos, status, true);
    if (*status == PROBE_FAIL) return 0;
    if (z.winning) {
        *status = PROBE_ZEROING_BEST;
        return ZeroingDtz[4];
    }
    if (z.all_counted) {
        *status = PROBE_ZEROING_BEST;
        return z.best == 0 ? 0 : ZeroingDtz[z.best + 2];
    }
    const WdlScore value = table_wdl(pos, status);
    if (*status == PROBE_FAIL) return 0;
    int w;
    if (value > z.best) {
        *status = PROBE_OK;
        w = value;
    } else {
        *status = z.best > 0 ? PROBE_ZEROING_BEST : PROBE_OK;
        w = z.best;
    }
    if (w == 0) return 0;
    if (*status == PROBE_ZEROING_BEST) return ZeroingDtz[w + 2];

    TablebaseTable* record = tablebase_registry().find(TableKind::DTZ, pos.current_state()->material_key);
    if (!record || !record->ensure_mapped(pos)) {
        *status = PROBE_FAIL;
        return 0;
    }
    const int d = table_value_of_position(pos, *record, WdlScore(w), status);
    if (*status == PROBE_FAIL) return 0;
    if (*status != PROBE_CHANGE_SIDE) return (w == 1 || w == -1 ? d + 100 : d) * sign_of(w);

    int min = 65535;
    PackedMove moves[max_moves];
    PackedMove* const end = generate_legal_moves(pos, moves);
    for (PackedMove* m = moves; m != end; ++m) {
        const bool zeroing = is_zeroing(pos, *m);
        ProbeMove child(pos, *m);
        int v =
            zeroing ? -ZeroingDtz[wdl_capture_search(pos, status) + 2] : -tablebase_dtz_lookup(pos, status);
        if (*status == PROBE_FAIL) return 0;
        if (v == 1 && pos.checkers() && count_legal_moves(pos) == 0) {
            min = 1;
        } else {
            if (!zeroing) v += sign_of(v);
            if (v < min && sign_of(v) == sign_of(w)) min = v;
        }
    }
    return min == 65535 ? -1 : min;
}

}  // namespace kelno::Tablebases
