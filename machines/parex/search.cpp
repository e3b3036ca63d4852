/*
 * Follows one search from its start to the machine's move. parex_search scans the LEDs in a loop,
 * sends an info line when the data in RAM is new, and presses MOVE when the budget or a stop ends
 * the search. A lit square from which a legal move starts hands over to read_move, which completes
 * the move on the sensor board and records it. The time and node bases are shared with the pacing
 * code through parex_pace, and the scan callback is installed for the search and removed before it
 * returns.
 */
#include "machines/parex/search.h"

#include <cstdio>
#include <cstring>

#include "machines/common/pacing.h"
#include "machines/common/real_clock.h"
#include "machines/common/score_word.h"
#include "machines/parex/game.h"
#include "machines/parex/leds.h"
#include "machines/parex/machine.h"
#include "machines/parex/panel.h"
#include "machines/parex/run_until.h"

namespace brisel::parex {
namespace {

constexpr uint8_t kPromotionOrder[4] = {5, 2, 3, 4};  // queen, knight, bishop, rook

bool same_info(const SearchInfo& a, const SearchInfo& b) {
    if (a.depth != b.depth || a.has_score != b.has_score || a.score != b.score || a.pv_count != b.pv_count)
        return false;
    for (int i = 0; i < a.pv_count; ++i)
        if (std::strcmp(a.pv[i], b.pv[i]) != 0) return false;
    return true;
}

// Squares count from a1 = 0 by rows: from 12 and to 28 give e2e4. The promotion code indexes the
// letter string, so 5 gives q.
void move_text(const toolkit::RulesMove& m, char out[6]) {
    out[0] = static_cast<char>('a' + m.from % 8);
    out[1] = static_cast<char>('1' + m.from / 8);
    out[2] = static_cast<char>('a' + m.to % 8);
    out[3] = static_cast<char>('1' + m.to / 8);
    out[4] = m.promotion != 0 ? " pnbrqk"[m.promotion] : '\0';
    out[5] = '\0';
}

// At 0.05 s or less the rate is 0, which avoids a division by almost nothing.
unsigned long long rate(unsigned long long nodes, double seconds) {
    return seconds > 0.05 ? static_cast<unsigned long long>(static_cast<double>(nodes) / seconds) : 0;
}

// The state of one search.
struct Search {
    SearchStart start;
    double t_search = 0, budget = 0, t_line = 0, t_move = 0, m_move = 0;
    // depth0 is the depth byte found at the start, perhaps left by the previous search. fresh
    // stays 0 until data has been accepted as this search's own; forced is 1 once MOVE has been
    // pressed to end it.
    int depth0 = 0, last_depth = 0, fresh = 0, forced = 0;
    toolkit::RulesBoard board0{};
    SearchInfo sent{};
    const toolkit::RulesMove* legal = nullptr;
    int legal_count = 0;
};

LedScan scan() { return parex_scan_leds(2, 250.0); }

// A lit square counts as the machine's answer only if a legal move on the recorded board starts
// there; a negative square gives 0.
int from_square_of_legal(int s) {
    if (s < 0) return 0;
    toolkit::RulesMove moves[toolkit::rules_move_list_room];
    const int n = toolkit::rules_generate_moves(&parex_unit().record.board, moves);
    for (int i = 0; i < n; ++i)
        if (moves[i].from == s) return 1;
    return 0;
}

// The move the machine shows from `from`: 1 with it in *out (recorded), 0 for none.
int read_move(Search& st, int from, toolkit::RulesMove* out) {
    ParexMachine& m = parex_machine();
    toolkit::FrontEndUnit& io = parex_unit();
    const ParexPace& pace = parex_pace();
    // Read before the presses below, so the reported thinking time leaves out the entry of the
    // move.
    const double m_end = parex_machine_seconds(), t_end = machines::real_seconds();
    m.scan_callback = nullptr;
    parex_press_square(from);
    const LedScan dest = scan();
    const int to = parex_lit_square(scan_byte(dest, 0), scan_byte(dest, 1));
    const toolkit::RulesBoard& board = io.record.board;
    toolkit::RulesMove moves[toolkit::rules_move_list_room];
    const int n = toolkit::rules_generate_moves(&board, moves);
    int first = -1, count = 0;
    for (int i = 0; i < n; ++i)
        if (moves[i].from == from && moves[i].to == to) {
            if (first < 0) first = i;
            // Several legal moves with the same two squares differ only in the promotion piece, so
            // a count above 1 marks a promotion.
            ++count;
        }
    if (first < 0) {
        io.journal_write("case d'arrivee illisible apres %c%c", 'a' + from % 8, '1' + from / 8);
        parex_journal_scan("arrivee", dest);
        // The origin square has already been pressed but no move is recorded, so machine and
        // record no longer agree.
        parex_front().in_step = 0;
        return 0;
    }
    toolkit::RulesMove move = moves[first];
    parex_press_square(to);
    const int piece = board.squares[from] > 0 ? board.squares[from] : -board.squares[from];
    int requests = 0;
    // Castling asks for two more squares, the rook's origin and its destination: a king going from
    // e1 (4) to g1 (6) differs by 2. En passant asks for one, the captured pawn's.
    if (piece == 6 && (to - from == 2 || from - to == 2)) requests = 2;
    if (piece == 1 && to == board.ep_square) requests = 1;
    for (int r = 0; r < requests; ++r) {
        const LedScan q = scan();
        const int sq = parex_lit_square(scan_byte(q, 0), scan_byte(q, 1));
        if (sq < 0) {
            io.journal_write("demande attendue (roque / prise en passant) absente");
            parex_journal_scan("suite", q);
            break;
        }
        parex_press_square(sq);
    }
    if (count > 1) {
        parex_press_key(kKeySecond);
        int found = 0;
        const uint8_t rank_bit = static_cast<uint8_t>(1u << (to / 8)),
                      file_bit = static_cast<uint8_t>(1u << (to % 8));
        for (int k = 0; k < 4 && found == 0; ++k) {
            for (int t = 0; t < 9; ++t) {
                parex_press_key(promotion_key(kPromotionOrder[k]));
                const LedScan s = parex_scan_leds(4, 150.0);
                // The piece is found when the LEDs point at the arrival square. For e8, square 60,
                // the row byte must be exactly 0x80, and file bit 0x10 must be set in scan byte 1
                // or 3.
                if (scan_byte(s, 0) == rank_bit && ((scan_byte(s, 1) | scan_byte(s, 3)) & file_bit) != 0) {
                    found = kPromotionOrder[k];
                    break;
                }
            }
        }
        parex_press_key(kKeyClear);
        if (found == 0) {
            io.journal_write("promotion de la machine : piece non trouvee en %c%c, Dame supposee",
                             'a' + to % 8, '1' + to / 8);
            found = 5;
        }
        move.promotion = static_cast<uint8_t>(found);
    }
    const double machine = m_end - pace.machine_base, real = t_end - st.t_search;
    io.journal_write("  reflexion : %.1f s machine en %.2f s reelles (x %.0f)", machine, real,
                     real > 0.01 ? machine / real : 0.0);
    // Recorded before the caller's list is searched, because the machine has already played the
    // move. If the list lacks it, the result is 0 but the record still holds it.
    io.game_record_move(&move);
    for (int i = 0; i < st.legal_count; ++i)
        if (st.legal[i].from == move.from && st.legal[i].to == move.to &&
            st.legal[i].promotion == move.promotion) {
            *out = move;
            return 1;
        }
    return 0;
}

// The data in RAM, as the steps of the loop read it; false for no data.
bool read_data(Search& st, SearchInfo* r) {
    *r = parex_read_search(st.board0);
    if (r->depth == 0 || r->pv_count == 0) return false;
    if (st.fresh == 0) {
        // Until data is accepted, a depth above 2 equal to depth0 is taken as left over. With
        // depth0 = 7, a 7 is refused and a 3 accepted; depths 1 and 2 pass even when equal.
        if (r->depth > 2 && r->depth == st.depth0) return false;
        ParexPace& pace = parex_pace();
        if (pace.preparation_active == 1) {
            // The first accepted data ends the preparation. Nodes, real time and machine time
            // restart here for the rate and the throttle, while t_search stays, so the budget and
            // the sent time include the preparation.
            pace.preparation_active = 0;
            const double t = machines::real_seconds();
            st.start.real = t;
            pace.real_base = t;
            pace.machine_base = parex_machine_seconds();
            st.start.nodes = parex_machine().nodes;
            parex_unit().journal_write("  preparation : %.1f s machine en %.3f s reelles",
                                       pace.machine_base - pace.preparation_start, t - st.t_search);
        }
    }
    return true;
}

void send_line(Search& st, const SearchInfo& r) {
    const double now = machines::real_seconds();
    const unsigned long long nodes = parex_machine().nodes - st.start.nodes;
    char text[2048];
    int n = std::snprintf(text, sizeof text, "info depth %d", r.depth);
    if (r.has_score) n += std::snprintf(text + n, sizeof text - n, " score cp %d", r.score);
    n += std::snprintf(text + n, sizeof text - n, " nodes %llu", nodes);
    // The rate runs from start.real and the time field from t_search. If the search began at 10 s,
    // the preparation ended at 12 s and it is now 15 s, nps divides by 3 s while time says 5000.
    if (now - st.start.real > 0.05)
        n += std::snprintf(text + n, sizeof text - n, " nps %llu", rate(nodes, now - st.start.real));
    n +=
        std::snprintf(text + n, sizeof text - n, " time %d pv", static_cast<int>((now - st.t_search) * 1000));
    for (int i = 0; i < r.pv_count; ++i) n += std::snprintf(text + n, sizeof text - n, " %s", r.pv[i]);
    parex_unit().uci_send("%s", text);
    st.sent = r;
    st.last_depth = r.depth;
    st.t_line = now;
    st.fresh = 1;
}

}  // namespace

bool parex_eval_cp(unsigned word, int* cp) {
    // The word is centred on 32768 with 256 to a pawn, and the limits allow 19999 either way.
    // 33024 gives 256, hence 100 centipawns; outside the limits *cp is left untouched.
    if (word < 12769 || word > 52767) return false;
    *cp = machines::scale_rounded(static_cast<int>(word) - 32768, 100, 256);
    return true;
}

SearchInfo parex_read_search(const toolkit::RulesBoard& board) {
    const uint8_t* mem = parex_machine().mem;
    SearchInfo r{};
    const int d = mem[kDepthByte];
    // A depth of 0 or above 40 is treated as no data, and the result stays all zero.
    if (d == 0 || d > 40) return r;
    r.depth = d;
    toolkit::RulesBoard b = board;
    for (int i = 0; i < kPvMoves; ++i) {
        const uint8_t f = mem[kPvFrom + i], t = mem[kPvTo + i];
        // Squares hold the row in the high nibble and the file in the low one: 0x14 is e2. A bit
        // of 0x88 set in either byte means off the board and ends the line, as does 0xFF.
        if (f == 0xFF || ((f | t) & 0x88) != 0) break;
        char text[7] = {static_cast<char>('a' + (f & 7)),
                        static_cast<char>('1' + (f >> 4)),
                        static_cast<char>('a' + (t & 7)),
                        static_cast<char>('1' + (t >> 4)),
                        '\0',
                        '\0',
                        '\0'};
        toolkit::RulesMove mv;
        // Each move must be legal after the ones before it, so a leftover tail is cut at its first
        // impossible move. The bytes carry no promotion piece; when the plain text fails, a queen
        // is tried.
        if (!toolkit::rules_find_move(&b, text, &mv)) {
            text[4] = 'q';
            if (!toolkit::rules_find_move(&b, text, &mv)) break;
        }
        move_text(mv, r.pv[i]);
        ++r.pv_count;
        toolkit::rules_make_move(&b, &mv);
    }
    int cp = 0;
    // The second word is read only when the first is out of range; with both out of range the line
    // goes out without a score.
    if (parex_eval_cp(static_cast<unsigned>(mem[kEvalHigh] << 8 | mem[kEvalLow]), &cp) ||
        parex_eval_cp(static_cast<unsigned>(mem[kEval2High] << 8 | mem[kEval2Low]), &cp)) {
        r.has_score = 1;
        r.score = cp;
    }
    return r;
}

int parex_search(SearchStart start, int preparation, double budget_s, double go_time_s,
                 const toolkit::RulesMove* legal, int legal_count, toolkit::RulesMove* out) {
    ParexMachine& m = parex_machine();
    ParexPace& pace = parex_pace();
    toolkit::FrontEndUnit& io = parex_unit();
    Search st;
    st.start = start;
    st.legal = legal;
    st.legal_count = legal_count;
    st.t_search = machines::real_seconds();
    st.depth0 = m.mem[kDepthByte];
    pace.real_base = st.t_search;
    pace.machine_base = parex_machine_seconds();
    // Time spent since the go command is deducted: a budget of 5 s with 0.4 s already used leaves
    // 4.6 s.
    st.budget = budget_s - (st.t_search - go_time_s);
    pace.search_deadline = st.t_search + st.budget;
    st.board0 = io.record.board;
    m.scan_callback = parex_run_callback;
    pace.preparation_active = preparation;
    pace.preparation_start = pace.machine_base;

    // Used for a scan that was aborted and for the budget or a stop. The waiting times start after
    // the key press, and the callback is removed so that it no longer acts on the scans awaiting
    // the answer.
    auto end_search = [&]() {
        parex_press_key(kKeyMove);
        st.t_move = machines::real_seconds();
        st.m_move = parex_machine_seconds();
        m.scan_callback = nullptr;
        st.forced = 1;
        return scan();
    };

    LedScan s = scan();
    for (;;) {
        // An aborted scan is never read for a move. The first one ends the search; once that is
        // done, the scan is simply repeated.
        if (m.scan_aborted) {
            if (!st.forced) {
                s = end_search();
                continue;
            }
            s = scan();
            continue;
        }
        const int lit = parex_lit_square(scan_byte(s, 0), scan_byte(s, 1));
        // Tested ahead of the forced branch, so a move is taken whether the machine finished by
        // itself or was made to.
        if (lit >= 0 && from_square_of_legal(lit)) {
            const int r = read_move(st, lit, out);
            m.scan_callback = nullptr;
            return r;
        }
        if (scan_byte(s, 2) != 0) {
            parex_journal_scan("annonce (CLEAR)", s);
            parex_press_key(kKeyClear);
        }
        if (st.forced) {
            // Also after an announcement: an announcement that keeps coming back does not
            // hold the search beyond the bound.
            const double waited = parex_machine_seconds() - st.m_move;
            // The machine-time and real-time bounds must both be exceeded, unless answer_overdue
            // decides earlier.
            if ((waited > kForcedMachineSeconds &&
                 machines::real_seconds() - st.t_move > kForcedRealSeconds) ||
                machines::answer_overdue(io.answer_due, machines::real_seconds(), waited)) {
                io.journal_write("pas de coup apres MOVE");
                parex_journal_scan("attente", s);
                parex_front().in_step = 0;
                m.scan_callback = nullptr;
                return 0;
            }
            s = scan();
            continue;
        }
        if (scan_byte(s, 2) != 0) {
            s = scan();
            continue;
        }
        SearchInfo r{};
        bool sent = false;
        if (read_data(st, &r)) {
            // A shallower or unchanged result sends nothing but still marks the data as fresh, so
            // the depths sent never go down.
            if (r.depth < st.last_depth || same_info(r, st.sent))
                st.fresh = 1;
            else {
                send_line(st, r);
                sent = true;
            }
        }
        const double now = machines::real_seconds();
        // Once a depth has been sent, a second without any line brings a short one with the
        // current nodes and time.
        if (!sent && st.last_depth > 0 && now - st.t_line >= 1.0) {
            const unsigned long long nodes = m.nodes - st.start.nodes;
            io.uci_send("info depth %d nodes %llu nps %llu time %d", st.last_depth, nodes,
                        rate(nodes, now - st.start.real), static_cast<int>((now - st.t_search) * 1000));
            st.t_line = now;
        }
        // The budget and the stop flag count here only when parex_preparation_check gives 1.
        if (parex_preparation_check() == 1 && (now - st.t_search >= st.budget || io.stop_flag.load() != 0)) {
            s = end_search();
            continue;
        }
        // The throttle waits for the end of the preparation, when its bases are set again.
        if (pace.preparation_active == 0) parex_throttle();
        s = scan();
    }
}

}  // namespace brisel::parex
