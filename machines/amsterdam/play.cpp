/*
 * Answers one "go" by bringing the emulated machine to the requested position and then watching it
 * until its move is confirmed. ams_play continues the current game, takes one from the cache or
 * restarts the machine; these paths end in the same search loop. The game record must describe
 * what the machine holds, because moves are looked up on its board and the machine's RAM is
 * compared with it. A step that finds the two apart clears game_synced and returns 0, so that a
 * later attempt doesn't continue from that game.
 */
#include "machines/amsterdam/play.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

#include "machines/amsterdam/bus.h"
#include "machines/amsterdam/display.h"
#include "machines/amsterdam/operation.h"
#include "machines/amsterdam/pace.h"
#include "machines/amsterdam/power_on.h"
#include "machines/amsterdam/run_time.h"
#include "machines/common/pacing.h"
#include "machines/common/real_clock.h"
#include "platform/process.h"

namespace brisel::amsterdam {

AmsRequest ams_request{};

namespace {

toolkit::FrontEndUnit& io() { return ams_unit(); }
toolkit::GameRecord& record() { return ams_unit().record; }

// Tests only whether the variable is set, which a non-negative length shows; its value plays no
// part.
bool env_is_set(const char* name) {
    char value[8];
    return platform::env_get(name, value, sizeof value) >= 0;
}

// Gives callers the failure result 0 and, in the same step, keeps the next ams_play off its
// in-step path.
int fail_unsynced() {
    ams_fe.game_synced = 0;
    return 0;
}

bool machine_board_equals(const int8_t squares[64]) {
    int8_t machine[64];
    return ams_read_machine_board(machine) && std::memcmp(machine, squares, 64) == 0;
}

}  // namespace

// Keys a position into the machine: enter the mode, key each piece, choose the side, set the
// sensors, leave. Success needs both "PLAY" on the LCD and the same 64 squares in RAM, so a
// position that was accepted but stored differently is refused too. A failure tells the GUI and
// clears game_synced.
int ams_pos_set_up(const toolkit::RulesBoard& board) {
    char lcd[5];
    ams_press_key(kKeyPos);
    for (int i = 0; i < 14; ++i) ams_press_key(kKeyEnt);
    ams_lcd_text(lcd);
    // The second character is the digit 0, because the segment table reads the letter O that way.
    bool ok = lcd[0] == 'P' && lcd[1] == '0';
    if (!ok) io().journal_write("POS : afficheur [%s]", lcd);
    for (int square = 0; ok && square < 64; ++square) {
        int code = board.squares[square];
        if (code == 0) continue;
        // Five keys per piece: colour, type, file, rank, ENT. A white piece of code 2 on g1 is
        // keyed 15, 10, 6, 8, 5.
        ams_press_key(code > 0 ? kKeyWhite : kKeyBlack);
        ams_press_key(kPieceKey[code > 0 ? code : -code]);
        ams_press_key(kSquareKey[square % 8]);
        ams_press_key(kSquareKey[square / 8]);
        ams_press_key(kKeyEnt);
        ams_lcd_text(lcd);
        if (lcd[0] == 'E') {
            io().journal_write("POS : piece refusee en %c%c, afficheur [%s]", 'a' + square % 8,
                               '1' + square / 8, lcd);
            // Leaves the set-up mode before giving up; `ok` then ends the loop and skips the
            // closing steps.
            ams_press_key(kKeyLeave);
            ok = false;
        }
    }
    if (ok) {
        ams_press_key(board.side ? kKeyWhite : kKeyBlack);
        ams_press_key(kKeyEnt);
        // Sets all 64 sensors at once, with no lifts or placements, so that they agree with the
        // keyed position before the machine resumes play.
        ams_set_sensors(board.squares);
        ams_press_key(kKeyLeave);
        ams_pace(600);
        ams_lcd_text(lcd);
        if (std::strcmp(lcd, "PLAY") != 0) {
            io().journal_write("POS : position refusee, afficheur [%s]", lcd);
            ok = false;
        } else if (!machine_board_equals(board.squares)) {
            ams_board_dump("POS : position differente");
            ok = false;
        }
    }
    if (!ok) {
        io().uci_send("info string position refusee par la machine");
        return fail_unsynced();
    }
    return 1;
}

namespace {

// Both keys have the same room; the request's is always terminated.
void copy_key(char* to, const char* from) { std::memcpy(to, from, kKeyRoom); }

struct Search {
    double budget;
    double go_time;
};

int search(const Search& s, toolkit::RulesMove* result);

// Replays the requested moves on a machine that holds the start of the game.
int replay(int n, const Search& s, toolkit::RulesMove* result) {
    // From here to kKeyLeave the loop enters the moves of both sides, and each must show in RAM
    // before the next is entered. The record has to stand at the position where the requested
    // moves begin, because each text is looked up on its current board.
    ams_press_key(kKeyReplay);
    char lcd[5];
    for (int k = 0; k < n; ++k) {
        toolkit::RulesMove move;
        if (!toolkit::rules_find_move(&record().board, ams_request.moves[k], &move)) return fail_unsynced();
        int8_t before[64];
        // The copy is needed because recording the move advances the record's board, while
        // ams_enter_move wants the one before it.
        std::memcpy(before, record().board.squares, 64);
        ams_enter_move(before, move, 1);
        io().game_record_move(&move);
        bool taken = false;
        for (int i = 0; i < 100 && !taken; ++i) {
            taken = machine_board_equals(record().board.squares);
            if (!taken) ams_pace(20);
        }
        // Looks once more because the loop may end on a slice that has just brought the right
        // board.
        if (!taken && !machine_board_equals(record().board.squares)) {
            io().journal_write("partie rejouee : coup %d (%s) non pris", k + 1, ams_request.moves[k]);
            ams_board_dump("rejeu");
            return fail_unsynced();
        }
        // Gives the display up to 150 slices, 3 s of machine time, to show "MEM"; the replay goes
        // on even if it doesn't.
        for (int i = 0; i < 150; ++i) {
            ams_lcd_text(lcd);
            if (std::strncmp(lcd, "MEM", 3) == 0) break;
            ams_pace(20);
        }
        ams_pace(100);
    }
    ams_press_key(kKeyLeave);
    ams_pace(300);
    ams_fe.ent_pending = 1;
    return search(s, result);
}

// The opponent's move, the last requested one, entered on a machine that holds the ones before.
int enter_opponent_move(int n, const Search& s, toolkit::RulesMove* result) {
    toolkit::RulesMove move;
    if (!toolkit::rules_find_move(&record().board, ams_request.moves[n - 1], &move)) return fail_unsynced();
    ams_start_jitter();
    int8_t before[64];
    std::memcpy(before, record().board.squares, 64);
    ams_enter_move(before, move, 1);
    io().game_record_move(&move);
    // ams_board_matches also accepts one legal move further, since the machine may already have
    // replied to the move just entered.
    bool taken = ams_board_matches() == 1;
    if (!taken) {
        ams_pace(1000);
        taken = ams_board_matches() == 1;
    }
    if (!taken) {
        if (machine_board_equals(before)) {  // the machine ignored the move: once more
            ++ams_fe.refaits;
            // Puts the pieces back first: after the first entry the sensors already show the move,
            // and entering it again would change nothing on some squares. A machine board that is
            // neither `before` nor a match gets no second entry.
            ams_set_sensors(before);
            ams_pace(1000);
            ams_enter_move(before, move, 1);
        }
        taken = ams_board_matches() == 1;
        if (!taken) {
            ams_board_dump("coup adverse non pris");
            return fail_unsynced();
        }
    }
    // In a game under way the move starts the machine's search by itself. Just after
    // power-on the machine has no side yet: the ENT ams_start left pending gives it one,
    // so it is kept for the search to press.
    return search(s, result);
}

// The machine's search, watched turn by turn (20 ms of machine time each).
class SearchWatch {
  public:
    // Keeps a reference, so the Search must outlive the watch.
    explicit SearchWatch(const Search& s) : s_(s) {}

    // Starts the search if an ENT is pending, then loops one slice at a time. A move counts once
    // RAM shows a legal candidate and the LCD names the same one for kStableTurns counted turns.
    // Until ENT is forced, turns without a move feed the display lines and the budget; afterwards
    // they feed the wait for an answer. Returns 1 through accept, or 0 when the wait is given up.
    int run(toolkit::RulesMove* result) {
        count_ = toolkit::rules_generate_moves(&record().board, candidates_);
        if (ams_fe.ent_pending) ams_press_key(kKeyEnt);
        ams_fe.ent_pending = 0;
        // Both origins are taken together, after the ENT press and before pacing starts, so time
        // spent earlier creates no lead to sleep off.
        ams_fe.real_origin = machines::real_seconds();
        ams_fe.machine_origin = ams_machine_seconds();
        ams_fe.pacing = 1;
        start_real_ = machines::real_seconds();
        start_machine_ = ams_machine_seconds();
        start_nodes_ = ams_run.node_counter;
        ams_display_reset(&line_);
        last_info_ = start_real_;
        checked_machine_ = start_machine_;
        for (;;) {
            ams_pace(20);
            toolkit::RulesMove shown{};
            int answer = ams_board_differs(candidates_, count_, &shown);
            if (answer == 1) {
                char lcd[5], want[5];
                ams_lcd_text(lcd);
                // Squares 12 and 28 give "E2E4", in the capitals the segment table produces.
                std::snprintf(want, sizeof want, "%c%c%c%c", 'A' + shown.from % 8, '1' + shown.from / 8,
                              'A' + shown.to % 8, '1' + shown.to / 8);
                if (std::strcmp(lcd, want) == 0) {
                    if (stable_ != 0 && shown == previous_) {
                        // The first agreeing turn sets the count to 1, and a different move or LCD
                        // text starts it over. With kStableTurns at 3, say, the third agreeing
                        // turn would accept.
                        if (++stable_ >= kStableTurns) return accept(shown, result);
                    } else {
                        previous_ = shown;
                        stable_ = 1;
                    }
                } else {
                    stable_ = 0;
                }
            } else if (answer == -1 || force_ != 0) {
                // Before ENT, a turn with answer 0 passes by without touching the count; after ENT
                // it resets it.
                stable_ = 0;
            }
            // The budget (with "stop") is looked at only while nothing is played, and the
            // waits after ENT only while no candidate shows: ENT pressed while the machine
            // shows its move would reach a machine that has already moved. A board that
            // stays so for 20 s of machine time without being confirmed gets both checks
            // again, so that it cannot hold the loop.
            bool quiet = force_ == 0 ? answer == 0 : answer != 1;
            double now = ams_machine_seconds();
            if (quiet) {
                checked_machine_ = now;
            } else if (now - checked_machine_ > kForceRepeatSeconds) {
                // checked_machine_ isn't advanced here, so once the 20 s have passed, each further
                // unconfirmed turn gets the checks too, until a normally quiet one restarts the
                // delay. The flag limits the journal to one line per search.
                if (!unconfirmed_journalled_) {
                    char lcd[5];
                    ams_lcd_text(lcd);
                    io().journal_write(
                        "echiquier de la machine sans coup confirme depuis 20 s ; afficheur [%s]", lcd);
                    unconfirmed_journalled_ = true;
                }
                quiet = true;
            }
            if (force_ == 0) {
                // Answer 0 is the case in which the machine's board can still be the record's, the
                // board against which display_step reads the LCD.
                if (answer == 0) display_step();
                if (quiet)
                    budget_step();
                else
                    info_time_step();
            } else if (quiet && !ent_wait_step()) {
                return 0;
            }
        }
    }

  private:
    const Search& s_;
    toolkit::RulesMove candidates_[toolkit::rules_move_list_room];
    int count_ = 0;
    double start_real_ = 0, start_machine_ = 0, last_info_ = 0, last_ent_machine_ = 0, first_ent_machine_ = 0;
    uint64_t start_nodes_ = 0;
    AmsDisplayLine line_{};
    // The count of 0 makes the first line with a variation differ from what was reported, so it is
    // sent.
    int reported_depth_ = -1, reported_score_ = 0x40000000, reported_count_ = 0;
    char reported_pv_[kPvRoom][toolkit::rules_move_text_room] = {};
    double checked_machine_ = 0;  // machine time of the last turn that looked at budget or waits
    bool unconfirmed_journalled_ = false;
    // force_ is 0 while the machine searches freely, 1 after the budget's ENT and 2 after the
    // repeated one.
    int force_ = 0, stable_ = 0;
    toolkit::RulesMove previous_{};

    // Time is real unless AMS_TMACH is set, which switches it to machine time. The rate stays 0 up
    // to 1 ms, avoiding a division by nearly nothing; 50000 nodes in 2 s give 25000.
    void figures(int* ms, unsigned long long* nodes, unsigned long long* nps) {
        double elapsed = env_is_set("AMS_TMACH") ? ams_machine_seconds() - start_machine_
                                                 : machines::real_seconds() - start_real_;
        *ms = static_cast<int>(elapsed * 1000.0);
        *nodes = ams_run.node_counter - start_nodes_;
        *nps = elapsed > 0.001 ? static_cast<unsigned long long>(static_cast<double>(*nodes) / elapsed) : 0;
    }

    void info_time_step() {
        double now = machines::real_seconds();
        // Display lines also update last_info_, so this line is sent only after a full second
        // without either kind.
        if (now - last_info_ < 1.0) return;
        int ms;
        unsigned long long nodes, nps;
        figures(&ms, &nodes, &nps);
        io().uci_send("info time %d nodes %llu nps %llu", ms, nodes, nps);
        last_info_ = now;
    }

    void display_step() {
        char lcd[5];
        ams_lcd_text(lcd);
        ams_display_step(&line_, lcd, ams_lcd_shown_register(), record().board,
                         ams_memory[ams_offset(kDepthAddress)]);
        if (line_.pv_count == 0) return;
        // Sends a line only when depth, score or variation changed; the same display content seen
        // on successive slices would otherwise repeat it.
        bool same = line_.depth == reported_depth_ && line_.score == reported_score_ &&
                    line_.pv_count == reported_count_;
        for (int i = 0; same && i < line_.pv_count; ++i)
            same = std::strcmp(line_.pv[i], reported_pv_[i]) == 0;
        if (same) return;
        int ms;
        unsigned long long nodes, nps;
        figures(&ms, &nodes, &nps);
        char text[toolkit::uci_line_room];
        int length =
            std::snprintf(text, sizeof text, "info depth %d score cp %d time %d nodes %llu nps %llu pv",
                          line_.depth, line_.score, ms, nodes, nps);
        for (int i = 0; i < line_.pv_count; ++i)
            length +=
                std::snprintf(text + length, sizeof text - static_cast<size_t>(length), " %s", line_.pv[i]);
        io().uci_send("%s", text);
        reported_depth_ = line_.depth;
        reported_score_ = line_.score;
        reported_count_ = line_.pv_count;
        std::memcpy(reported_pv_, line_.pv, sizeof reported_pv_);
        last_info_ = machines::real_seconds();
    }

    void budget_step() {
        double m = ams_machine_seconds() - start_machine_;
        // Until the minimum machine time has passed, neither the budget nor "stop" can end the
        // search.
        if (m <= kMinimumSearchSeconds) {
            info_time_step();
            return;
        }
        // Real time runs from the "go", so restarting and replaying use up budget too.
        // Deterministic runs count machine time: 150 s measure as 3 s.
        double measure = ams_fe.deterministic ? m / 50.0 : machines::real_seconds() - s_.go_time;
        if (measure >= s_.budget || io().stop_flag.load() != 0) {
            // Pacing ends before the key press, so its 480 ms of machine time pass without sleeps.
            ams_fe.pacing = 0;
            ams_press_key(kKeyEnt);
            // The two times part later: the repeated ENT renews the last one for the 20 s wait,
            // while the overdue test keeps counting from the first.
            last_ent_machine_ = first_ent_machine_ = ams_machine_seconds();
            force_ = 1;
            return;
        }
        info_time_step();
    }

    // 0 when the machine gave up: no move 20 s after the second ENT, or none when the answer
    // is due (in real time; the deterministic runs keep to machine time).
    int ent_wait_step() {
        const bool overdue =
            !ams_fe.deterministic && machines::answer_overdue(io().answer_due, machines::real_seconds(),
                                                              ams_machine_seconds() - first_ent_machine_);
        if (!overdue && ams_machine_seconds() - last_ent_machine_ <= kForceRepeatSeconds) return 1;
        char lcd[5];
        ams_lcd_text(lcd);
        // Only a first wait that isn't overdue earns a second ENT; an overdue answer, or a second
        // 20 s without a move, ends the search with 0.
        if (force_ == 1 && !overdue) {
            io().journal_write("pas de coup 20 s apres ENT ; afficheur [%s] ; de nouveau", lcd);
            ams_press_key(kKeyEnt);
            last_ent_machine_ = ams_machine_seconds();
            force_ = 2;
            return 1;
        }
        io().journal_write("pas de coup apres ENT ; afficheur [%s]", lcd);
        ams_board_dump("panne");
        ams_fe.pacing = 0;
        ams_fe.game_synced = 0;
        return 0;
    }

    // Carries out the machine's move on the sensor board, as its user would, once the record
    // includes it. The last argument 0 leaves out the promotion answer, which belongs to the
    // opponent's moves.
    int accept(const toolkit::RulesMove& move, toolkit::RulesMove* result) {
        ams_fe.pacing = 0;
        *result = move;
        int8_t before[64];
        std::memcpy(before, record().board.squares, 64);
        io().game_record_move(&move);
        ams_enter_move(before, move, 0);
        bool dark = false;
        for (int i = 0; i < 10 && !dark; ++i) {
            // Cleared for each round, so a round reports only diodes lit during its own 200 ms.
            // After ten rounds, 2 s of machine time, lit diodes are journalled and the move still
            // stands.
            std::memset(ams_devices.led_accumulator, 0, sizeof ams_devices.led_accumulator);
            ams_pace(200);
            dark = true;
            for (uint8_t b : ams_devices.led_accumulator) dark = dark && b == 0;
        }
        if (!dark) {
            char lcd[5];
            ams_lcd_text(lcd);
            io().journal_write("coup de la machine execute : diodes encore allumees [%s]", lcd);
        }
        double machine = ams_machine_seconds() - ams_fe.machine_origin;
        double real = machines::real_seconds() - start_real_;
        io().journal_write("reflexion : %.1f s de machine en %.2f s (x%.0f)", machine, real,
                           real > 0.001 ? machine / real : 0.0);
        // Stored last, when the record and the sensors both include the move.
        ams_cache_store();
        return 1;
    }
};

int search(const Search& s, toolkit::RulesMove* result) {
    SearchWatch watch(s);
    return watch.run(result);
}

// Powers the machine on and rebuilds the request in one of three ways: the final position keyed in
// directly, a given start position keyed in and followed by the moves, or the moves alone from the
// normal start. When no moves remain to be replayed, ENT is left pending for the search to press.
int restart(int n, const Search& s, toolkit::RulesMove* result, int final_position) {
    ams_fe.pacing = 0;
    if (!ams_start()) return 0;
    ams_start_jitter();
    const char* key = ams_request.key;
    if (final_position) {
        toolkit::RulesBoard board;
        if (key[0] == '\0')
            toolkit::rules_init(&board);
        else
            board = ams_request.board;
        for (int k = 0; k < n; ++k) {
            toolkit::RulesMove move;
            if (!toolkit::rules_find_move(&board, ams_request.moves[k], &move)) return fail_unsynced();
            toolkit::rules_make_move(&board, &move);
        }
        if (!ams_pos_set_up(board)) return 0;
        // The board is the final one, but the key and moves still describe the whole game, which
        // is what ams_play and the cache compare with the next request.
        record().board = board;
        copy_key(ams_fe.game_key, key);
        record().count = n;
        std::memcpy(record().moves, ams_request.moves, sizeof(AmsMoveText) * static_cast<size_t>(n));
        ams_fe.ent_pending = 1;
        return search(s, result);
    }
    if (key[0] != '\0') {
        if (!ams_pos_set_up(ams_request.board)) return 0;
        record().board = ams_request.board;
        copy_key(ams_fe.game_key, key);
        // Zero recorded moves make the replay below start from the first requested one.
        record().count = 0;
    }
    if (n > record().count) return replay(n, s, result);
    ams_fe.ent_pending = 1;
    return search(s, result);
}

// Needs at least `count` requested moves; ams_play ensures this by testing n >= have earlier in
// the same condition.
bool recorded_moves_requested(int count) {
    for (int k = 0; k < count; ++k)
        if (std::strcmp(record().moves[k], ams_request.moves[k]) != 0) return false;
    return true;
}

}  // namespace

uint32_t ams_random() {
    static std::minstd_rand generator = [] {
        // Mixing the process id with the clock gives processes started in the same second
        // different seeds.
        uint32_t seed = static_cast<uint32_t>(platform::process_id()) * 0x9E3779B1u;
        seed ^= static_cast<uint32_t>(std::time(nullptr));
        return std::minstd_rand(seed == 0 ? 1 : seed);
    }();
    return static_cast<uint32_t>(generator());
}

// Shifts the machine's timing by a random amount, so equal requests needn't meet it in the same
// state. It runs 1 to 50 slices, then 0 to 3999 single steps: a first number of 123 gives 23 + 1 =
// 24 slices, 480 ms. Deterministic runs return before either.
void ams_start_jitter() {
    uint32_t first = ams_random();  // the generator is seeded on the first call in any case
    if (ams_fe.deterministic) return;
    ams_run_slices(static_cast<int>(first % 50) + 1);
    uint32_t steps = ams_random() % 4000;
    for (uint32_t i = 0; i < steps; ++i) ams_single_step();
}

// Tries the cheapest path first. With 6 moves recorded and in step, a request for the same 6
// searches at once and one for 7 enters the last move; 8 moves, another start or a differing move
// go to the cache, then to a restart. A final-position request goes straight to the restart.
int ams_play(int n, double budget, double go_time, toolkit::RulesMove* move, int final_position) {
    Search s{budget, go_time};
    int have = record().count;
    if (ams_fe.game_synced && n >= have && !final_position &&
        std::strcmp(ams_fe.game_key, ams_request.key) == 0 && n - have <= 1 &&
        recorded_moves_requested(have)) {
        ams_fe.pacing = 0;
        if (n == have + 1) return enter_opponent_move(n, s, move);
        return search(s, move);
    }
    if (!final_position && ams_cache_find(n, ams_request.moves, ams_request.key) >= 0) {
        // Reads the count afresh instead of using `have`, because the record may have changed with
        // the game found in the cache.
        if (n == record().count + 1) return enter_opponent_move(n, s, move);
        return search(s, move);
    }
    return restart(n, s, move, final_position);
}

}  // namespace brisel::amsterdam
