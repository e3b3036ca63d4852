/*
 * Brings the machine to a received position, lets it think and takes its answer, by pressing its
 * keys and reading its display and RAM. mod_place and mod_play pass ModAccess to the shared
 * templates, which call back into it for the machine's own steps; a FEN goes through set_up_fen,
 * replayed moves through the MEM mode. During a search, mod_read_info turns the firmware's depth,
 * score and variation bytes into an info record. The received position and the speed are shared
 * with the main through their accessors.
 */
#include "machines/modena/play.h"

#include <cstring>

#include "machines/common/family_play.h"
#include "machines/common/info_line.h"
#include "machines/common/placement.h"
#include "machines/common/score_word.h"
#include "machines/modena/display.h"
#include "machines/modena/front_ops.h"
#include "machines/modena/game.h"
#include "machines/modena/machine.h"
#include "machines/modena/power_on.h"
#include "machines/modena/run_loop.h"
#include "machines/modena/unit_io.h"

namespace brisel::modena {
namespace {

constexpr double kWaitMs = 1000;           // the waits for a display text
constexpr uint64_t kLeaveSettle = 838860;  // 0.2 s after leaving the MEM mode
// The window reaches 19,999 units to each side of 32,768, the zero of the score word.
constexpr unsigned kScoreLowest = 12769;   // the window of a score the firmware reports
constexpr unsigned kScoreHighest = 52767;

machines::ReceivedPosition g_received{};
double g_speed = 0.0;

// The 13 search bytes: the depth and the variation's squares; unchanged, no search yet.
struct SearchBytes {
    uint8_t bytes[13];
    bool operator==(const SearchBytes&) const = default;
};
SearchBytes search_bytes() {
    const uint8_t* m = mod_machine().block.memory;
    SearchBytes b{};
    b.bytes[0] = m[kDepthByte];
    // One copy takes both lists, which needs kPvTo to follow the six from-squares directly: 0x0817
    // + 6 is 0x081D.
    std::memcpy(b.bytes + 1, m + kPvFrom, 12);
    return b;
}

// All four characters must match, blanks included, whereas mod_wait_afficheur is content with a
// part, such as "PLA" in "PLAy".
bool display_is(const char* text) {
    char shown[kDisplayRoom];
    mod_read_afficheur(shown, nullptr);
    return std::strcmp(shown, text) == 0;
}

// The POS set-up of the received FEN board on the machine at its power-on state.
int set_up_fen(const machines::ReceivedPosition& p) {
    const toolkit::RulesBoard& b = p.fen_board;
    mod_press_key(kKeyPos);
    mod_wait_afficheur("P05", kWaitMs);
    char text[kDisplayRoom];
    mod_read_afficheur(text, nullptr);
    // This second reading decides, not the wait, and it also supplies the text for the journal.
    // The fourth character may be anything at this point.
    if (std::strncmp(text, "P05", 3) != 0) {
        mod_io().journal_write("mode POS refuse [%s]", text);
        mod_status_dump("pos");
        mod_press_key(kKeyConfirm);
        return 0;
    }
    mod_press_key(kKeyEnt);
    mod_press_key(kKeyEnt);
    // At most three presses, with the display read before each; the check after the loop sees the
    // effect of the third. The fourth character must be blank before any piece is keyed.
    for (int i = 0; i < 3 && !display_is("P05 "); ++i) mod_press_key(kKeyKing);
    if (!display_is("P05 ")) {
        mod_status_dump("pos : echiquier vide");
        return 0;
    }
    // The key of a piece type is pressed once, at its first square, and not at all when the board
    // has none. A white piece takes one press of its square and a black one two, so a black knight
    // on b8 presses square 57 twice.
    for (int piece = toolkit::king; piece >= toolkit::pawn; --piece) {
        bool keyed = false;
        for (int sq = 0; sq < 64; ++sq) {
            const int code = b.squares[sq];
            if (code != piece && code != -piece) continue;
            if (!keyed) mod_press_key(piece_key(piece));
            keyed = true;
            mod_press_square(sq);
            if (code < 0) mod_press_square(sq);
        }
    }
    mod_press_key(kKeyConfirm);
    if (!mod_wait_afficheur("CoL", kWaitMs)) {
        mod_status_dump("pos : couleur");
        return 0;
    }
    // With White to move the colour step is simply confirmed. For Black, ENT has to change the
    // display, and the minus in the fourth place is the proof that it did.
    if (b.side == 0) {  // Black to move
        mod_press_key(kKeyEnt);
        mod_wait_afficheur("CoL-", kWaitMs);
        mod_read_afficheur(text, nullptr);
        if (text[3] != '-') {
            mod_status_dump("pos : Noirs au trait");
            return 0;
        }
    }
    mod_press_key(kKeyConfirm);
    if (!mod_wait_afficheur("PLAy", kWaitMs)) {
        mod_status_dump("pos : fin");
        return 0;
    }
    // The firmware's own board bytes are compared with the FEN before the game record is replaced,
    // so a key that did not register ends the set-up here.
    if (!mod_board_is(b)) {
        mod_io().journal_write("position FEN : echiquier de la machine different");
        mod_status_dump("fen");
        return 0;
    }
    if (b.ep_square >= 0)
        mod_io().uci_send("info string la machine ne connait pas la prise en passant de la FEN");
    toolkit::game_record_reset(&mod_game(), &b);
    std::strcpy(mod_front().record_fen, p.fen_text);  // same room
    return 1;
}

// How the family's set-up path and think loop reach the Modena.
struct ModAccess {
    static ModFront& front() { return mod_front(); }
    static toolkit::FrontEndUnit& io() { return mod_io(); }
    static void restore(const ModInstantane& s) { mod_snapshot_restore(s); }
    static void take(ModInstantane* s) { mod_snapshot_take(s); }
    static int enter_move(const toolkit::RulesMove& move, int play_mode) {
        return mod_enter_move(move, play_mode);
    }
    static bool board_is(const toolkit::RulesBoard& b) { return mod_board_is(b); }
    static void status_dump(const char* label) { mod_status_dump(label); }
    static void set_sensors(const toolkit::RulesBoard&) {}  // a restore released every square
    static int fen_set_up(const machines::ReceivedPosition& p) { return set_up_fen(p); }
    static int enter_replay_mode() {
        mod_press_key(kKeyMem);
        if (mod_wait_afficheur("MEM", kWaitMs)) return 1;
        mod_status_dump("mode MEM");
        return 0;
    }
    static void leave_replay_mode() {
        mod_press_key(kKeyConfirm);
        mod_run_for(kLeaveSettle);
    }
    static int start() { return mod_start(); }
    static void start_search() { mod_press_key(kKeyEnt); }

    // The think loop's.
    static constexpr uint64_t kReread = 838860;  // 0.2 s before the move is read again
    static constexpr uint64_t kSlice = 83886;    // 20 ms, the search's step
    static int& in_step() { return mod_front().in_step; }
    static SearchBytes marker() { return search_bytes(); }
    static bool read_info(const toolkit::RulesBoard& search_board, machines::InfoRecord* r) {
        return mod_read_info(search_board, r);
    }
    static int read_move(toolkit::RulesMove* move) { return mod_read_move(move); }
    static void run_for(uint64_t cycles) { mod_run_for(cycles); }
    // The same key as in start_search; pressed while the machine is thinking, it ends the search.
    static void press_ent() { mod_press_key(kKeyEnt); }
    static double machine_seconds() { return mod_machine_seconds(); }
    static uint64_t node_counter() { return mod_machine().nmi.node_counter; }
    static uint64_t display_word() { return mod_machine().io.lcd_register; }
    static double speed() { return g_speed; }
    static void move_piece(const toolkit::RulesMove& move) {
        // A copy, so that the position before the move stays fixed while mod_move_piece runs.
        const toolkit::RulesBoard before = mod_game().board;
        mod_move_piece(before, move, 1);
    }
};

constexpr machines::PlacementTexts kPlacementTexts{"sortie du mode MEM : echiquier de la machine different",
                                                   "MEM"};

}  // namespace

machines::ReceivedPosition& mod_received() { return g_received; }
double& mod_speed() { return g_speed; }

bool mod_pv_square(int value, int* square) {
    const int v = value - 21;
    // Rows are ten apart, so remainders 8 and 9 lie between ranks: 54 gives 33, which is file 3 on
    // rank 3, square 27, while 29 gives 8 and is refused. The test for a negative v is needed
    // because -1 % 10 is -1, which the remainder test would let through.
    if (v < 0 || v > 79 || v % 10 > 7) return false;
    *square = v % 10 + 8 * (v / 10);
    return true;
}

// A pawn is 256 units: 32,896 lies 128 above zero and gives 128 * 100 / 256 = 50. A word outside
// the window leaves *cp untouched.
bool mod_score_cp(unsigned word, int* cp) {
    if (word < kScoreLowest || word > kScoreHighest) return false;
    *cp = static_cast<int>(machines::round_half_away((static_cast<int>(word) - 32768) * 100 / 256.0));
    return true;
}

bool mod_read_info(const toolkit::RulesBoard& search_board, machines::InfoRecord* r) {
    const uint8_t* m = mod_machine().block.memory;
    const int depth = m[kDepthByte];
    // Tested before the record is cleared, so *r keeps its content when false is returned.
    if (depth == 0 || depth > 40) return false;
    *r = machines::InfoRecord{};
    r->depth = depth;
    int cp = 0;
    // A word outside the window leaves has_score at 0, but the depth and the variation are still
    // reported.
    if (mod_score_cp(static_cast<unsigned>(m[kScoreWord] | (m[kScoreWord + 1] << 8)), &cp)) {
        r->has_score = 1;
        r->cp = cp;
    }
    // Accepted moves are played on this copy, so each one is checked in the position left by the
    // one before. The first bad square or refused move ends the variation and keeps the moves
    // already added.
    toolkit::RulesBoard board = search_board;
    for (int i = 0; i < kPvMoves; ++i) {
        int from = 0, to = 0;
        if (!mod_pv_square(m[kPvFrom + i], &from) || !mod_pv_square(m[kPvTo + i], &to)) break;
        if (!machines::info_pv_append(&board, from, to, r)) break;
    }
    return true;
}

int mod_place(int move_count) { return machines::place<ModAccess>(g_received, move_count, kPlacementTexts); }

int mod_play(int n, double budget, double go_time, toolkit::RulesMove* out) {
    return machines::family_play<ModAccess>(g_received, n, budget, go_time, out, kPlacementTexts);
}

}  // namespace brisel::modena
