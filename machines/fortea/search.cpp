/*
 * Obtains one move from the machine: polls it in short runs until two readings agree on a move,
 * then carries the move out on the sensors and records it. Before the deadline each poll also
 * watches RAM for signs of thinking, sends info lines and paces the machine against real time. At
 * the deadline or on "stop" Go is pressed; from then on the loop waits unpaced, repeats Go at most
 * twice and finally gives up. The deadline and the reports count real seconds, the waits after Go
 * mainly machine seconds.
 */
#include "machines/fortea/search.h"

#include <cstring>

#include "machines/common/info_line.h"
#include "machines/common/pacing.h"
#include "machines/common/real_clock.h"
#include "machines/common/score_word.h"
#include "machines/common/square_0x88.h"
#include "machines/fortea/game.h"
#include "machines/fortea/machine.h"
#include "machines/fortea/panel.h"
#include "machines/fortea/run_until.h"

namespace brisel::fortea {
namespace {

// At 5 MHz one poll is 20 ms of machine time, which bounds how late a move, a deadline or a "stop"
// is noticed at speed 1.
constexpr uint64_t kPollRun = 100'000;
constexpr uint64_t kConfirmRun = 1'000'000;

double machine_seconds() {
    return static_cast<double>(fa_machine().core.cpu.cycles) / static_cast<double>(kClockHz);
}

struct Search {
    double start_real;
    double machine_start;
    // Real seconds counted from start_real; zero or less makes the deadline due on the first pass.
    double allowed;
    toolkit::RulesBoard pre_board;
    FaReference reference;
    bool thinking = false;
    machines::InfoRecord last{};
    double last_report;
    // Set when the depth falls back, and not cleared within the search: depth lines end there,
    // while the periodic line goes on with the last depth sent.
    bool suspended = false;
    // 0 until Go is first pressed; afterwards a repeat skipped because a square was lit counts
    // too.
    int go_count = 0;
    double forced_time = 0;
    double lit_since = -1;  // machine seconds since the deadline found a lit square without a move
    machines::SearchClock clock;

    machines::SearchFigures figures() const { return clock.at(machines::real_seconds(), fa_machine().nodes); }
};

// Step 4: a depth line when depth, score and PV are readable and something changed.
void depth_line(Search& s) {
    const uint8_t* mem = fa_machine().mem;
    machines::InfoRecord r{};
    r.depth = mem[kDepthByte];
    if (r.depth < 1 || r.depth > 40) return;
    const unsigned word = static_cast<unsigned>(mem[kScoreWord] << 8 | mem[kScoreWord + 1]);
    if (!fa_score_cp(word, &r.cp)) return;
    r.has_score = 1;
    toolkit::RulesBoard board = s.pre_board;
    // Each pair is tried on a copy of the board, so leftover or half-written bytes cut the PV at
    // the first pair that does not fit instead of spoiling the whole line. A pair of zeros would
    // be a8 to a8, hence the end mark.
    for (int k = 0; k < kPvPairs; ++k) {
        const uint8_t a = mem[kPvBytes + 2 * k], b = mem[kPvBytes + 2 * k + 1];
        if (a == 0 && b == 0) break;
        const int from = machines::square_of_0x88_from_top(a), to = machines::square_of_0x88_from_top(b);
        if (from < 0 || to < 0) break;
        if (!machines::info_pv_append(&board, from, to, &r)) break;
    }
    if (r.pv_count == 0) return;
    if (r.depth < s.last.depth) {
        s.suspended = true;
        return;
    }
    if (!machines::info_differs(r, s.last)) return;
    char line[toolkit::uci_line_room];
    // On a failure s.last stays unchanged, so the next poll tries again.
    if (machines::format_info_line(r, s.figures(), machines::InfoLayout::kTimeNodesNps, line, sizeof line) <
        0)
        return;
    fa_unit().uci_send("%s", line);
    s.last = r;
    s.last_report = machines::real_seconds();
}

void periodic_line(Search& s) {
    if (s.last.depth == 0 || machines::real_seconds() - s.last_report < 1.0) return;
    const machines::SearchFigures fig = s.figures();
    fa_unit().uci_send("info depth %d time %d nodes %llu nps %llu", s.last.depth, fig.time_ms, fig.nodes,
                       fig.nps);
    s.last_report = machines::real_seconds();
}

// Step 3: sleeps while the machine leads real time by more than 2 ms, never past the
// deadline and never after "stop".
void pace(const Search& s) {
    const double speed = fa_speed();
    if (speed <= 0) return;
    const double now = machines::real_seconds();
    // With speed 10, 5 machine seconds done in 0.3 s real give 5 / 10 - 0.3 = 0.2 s of lead, so a
    // sleep of 200 ms, or 50 ms if only 0.05 s is left.
    const double lead = (machine_seconds() - s.machine_start) / speed - (now - s.start_real);
    if (lead <= 0.002) return;
    const double left = s.allowed - (now - s.start_real);
    double ms = lead * 1000.0;
    if (ms > left * 1000.0) ms = left * 1000.0;
    if (ms >= 1.0) machines::sleep_unless(static_cast<int>(ms), fa_unit().stop_flag);
}

int give_up(Search&) {
    FaFront& f = fa_front();
    fa_unit().journal_write("pas de coup apres Go");
    fa_status_dump("attente");
    // The machine may no longer agree with the game, so neither its position nor the stored ones
    // may serve the next search.
    f.in_step = 0;
    f.store.count = 0;
    return 2;
}

// Step 9: the machine's move carried out on the sensors; the promotion piece from the
// display. Returns the promotion code played.
int execute(const toolkit::RulesMove& move) {
    toolkit::FrontEndUnit& io = fa_unit();
    int promotion = 0;
    if (move.promotion != 0) {
        // The from-square goes down first because the display names the piece only after that.
        fa_press_square(move.from);
        char text[11];
        fa_read_ecran(text);
        promotion = fa_promotion_piece(text);
        if (promotion == 0) {
            io.journal_write("promotion de la machine : ecran [%s]", text);
            promotion = 5;
        }
        int tries = 0;
        while (tries < kLedTries && fa_lit_square(100, nullptr) != move.to) ++tries;
        if (tries == kLedTries) io.journal_write("promotion : diode de la case d'arrivee absente");
        fa_press_square(move.to);
    } else {
        // The move is recorded only after this function returns, so the record still holds the
        // position before it.
        const toolkit::RulesBoard before = io.record.board;
        fa_move_piece(before, move, 1);
    }
    const int still = fa_lit_square(300, nullptr);
    if (still >= 0) {
        io.journal_write("apres le coup de la machine, la diode %d reste allumee", still);
        fa_status_dump("execution");
    }
    return promotion;
}

}  // namespace

FaReference fa_reference_bytes() {
    const uint8_t* mem = fa_machine().mem;
    return FaReference{
        {mem[kDepthByte], mem[kPvBytes], mem[kPvBytes + 1], mem[kPvBytes + 2], mem[kPvBytes + 3]}};
}

// Example: 0x8080 is 128 above the centre, 128 x 100 / 256 = 50 centipawns. On false, cp is left
// untouched.
bool fa_score_cp(unsigned word, int* cp) {
    if (word < 0x8000 - 19999 || word > 0x8000 + 19999) return false;
    *cp = machines::scale_rounded(static_cast<int>(word) - 0x8000, 100, 256);
    return true;
}

// The letter is looked for only after the prefix, because "pro" itself contains an 'r'. The
// terminator ends both the comparison and the skipping of blanks, so a short string gives 0.
int fa_promotion_piece(const char* display) {
    if (std::strncmp(display, "pro", 3) != 0) return 0;
    const char* at = display + 3;
    while (*at == ' ') ++at;
    switch (*at) {
        case 'q':
            return 5;
        case 'r':
            return 4;
        case 'b':
            return 3;
        case 'n':
            return 2;
        default:
            return 0;
    }
}

int fa_search(double budget_s, double go_time_s, toolkit::RulesMove* out, const FaReference& reference) {
    toolkit::FrontEndUnit& io = fa_unit();
    FaMachine& m = fa_machine();
    Search s;
    s.start_real = machines::real_seconds();
    s.machine_start = machine_seconds();
    s.clock = machines::SearchClock{s.start_real, m.nodes};
    s.pre_board = io.record.board;
    // Time already spent since "go" comes off the budget: 2.0 s with go at 10.0 and the search
    // starting at 10.5 leaves 1.5 s. A go time of 0 or less means nothing is deducted.
    s.allowed = go_time_s > 0 ? budget_s - (s.start_real - go_time_s) : budget_s;
    s.reference = reference;
    s.last_report = s.start_real;

    for (;;) {
        toolkit::RulesMove move;
        if (fa_read_move(&move)) {
            // Step 7: confirmed by a second reading 200 ms later.
            fa_run_for(kConfirmRun);
            toolkit::RulesMove again;
            // A differing second reading is dropped and the loop reads afresh; the confirming run
            // has moved the machine on meanwhile.
            if (fa_read_move(&again) && again.from == move.from && again.to == move.to) {
                const double elapsed = machines::real_seconds() - s.start_real;
                const char* label;
                if (!s.thinking) {
                    io.uci_send("info depth 0 score cp 0 time %d", static_cast<int>(elapsed * 1000.0));
                    label = "livre";
                } else {
                    const machines::SearchFigures fig = s.figures();
                    io.uci_send("info time %d nodes %llu nps %llu", static_cast<int>(elapsed * 1000.0),
                                fig.nodes, fig.nps);
                    label = "reflexion";
                }
                io.journal_write("  %s : %.2f s de machine en %.3f s reelles", label,
                                 machine_seconds() - s.machine_start, elapsed);
                // The promotion piece is known only once the move is carried out, so recording
                // must come after this.
                move.promotion = static_cast<uint8_t>(execute(move));
                io.game_record_move(&move);
                *out = move;
                return 1;
            }
            continue;
        }
        if (!s.thinking) {
            const FaReference now = fa_reference_bytes();
            // Stays set once any reference byte has changed; a move that arrives before that is
            // reported as a book move.
            if (std::memcmp(now.bytes, s.reference.bytes, sizeof now.bytes) != 0) s.thinking = true;
        }
        if (s.go_count >= 1) {
            // Step 6: the forced wait.
            const double n = machine_seconds() - s.forced_time;
            // All waits count from the first Go, since forced_time is not renewed: repeats fall
            // due after 1.5 and 3.0 machine seconds, giving up after 5.0, or sooner when the
            // answer is overdue.
            if (s.go_count <= 2 && n > 1.5 * s.go_count) {
                if (fa_lit_square(100, nullptr) < 0) {
                    uint8_t side = 0;
                    fa_lit_square(100, &side);
                    io.journal_write(
                        "Go sans coup (%d) : nouvel appui (pc %04x, profondeur %d, diode du camp %02x)",
                        s.go_count, m.core.cpu.PC, m.mem[kDepthByte], side);
                    fa_press_key(kKeyGo);
                }
                ++s.go_count;
            } else if (n > kGiveUpMachineSeconds ||
                       machines::answer_overdue(io.answer_due, machines::real_seconds(), n)) {
                return give_up(s);
            } else {
                fa_run_for(kPollRun);
            }
            continue;
        }
        if (s.thinking) {
            // The depth line goes first: sending it resets last_report, which keeps the periodic
            // line from following at once.
            if (!s.suspended) depth_line(s);
            periodic_line(s);
        }
        if (machines::real_seconds() - s.start_real >= s.allowed || io.stop_flag.load() != 0) {
            // A lit square may be a move just being shown, so Go is held back and the next pass
            // reads again.
            if (fa_lit_square(100, nullptr) >= 0) {
                // A lit square and no readable move: not forever.
                if (s.lit_since < 0) s.lit_since = machine_seconds();
                const double lit = machine_seconds() - s.lit_since;
                if (lit > kGiveUpMachineSeconds ||
                    machines::answer_overdue(io.answer_due, machines::real_seconds(), lit))
                    return give_up(s);
                continue;
            }
            fa_press_key(kKeyGo);
            s.forced_time = machine_seconds();
            s.go_count = 1;
            continue;
        }
        fa_run_for(kPollRun);
        pace(s);
    }
}

}  // namespace brisel::fortea
