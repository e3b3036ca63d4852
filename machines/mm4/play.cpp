/*
 * Adapts the MM IV to the shared placement and play templates, which reach the machine through the
 * static methods of Mm4Access. A FEN position is keyed in by set_up_fen, and search information is
 * read straight from RAM. The received position and the speed live here and are handed out by
 * reference, so the shared main and the play code work on the same objects.
 */
#include "machines/mm4/play.h"

#include <cstring>

#include "machines/common/family_play.h"
#include "machines/common/info_line.h"
#include "machines/common/placement.h"
#include "machines/common/real_clock.h"
#include "machines/common/score_word.h"
#include "machines/mm4/display.h"
#include "machines/mm4/front_ops.h"
#include "machines/mm4/game.h"
#include "machines/mm4/machine.h"
#include "machines/mm4/power_on.h"
#include "machines/mm4/run_loop.h"
#include "machines/mm4/unit_io.h"

namespace brisel::mm4 {
namespace {

constexpr int kFastPathLongest = 249;       // received moves the fast path takes at most
constexpr uint64_t kLeaveSettle = 1474560;  // 0.3 s after the exit key
constexpr int kPvMoves = 8;
constexpr uint16_t kInfoByte = 0x000A;
constexpr uint16_t kDepthByte = 0x000B;
constexpr uint16_t kScoreWord = 0x0062;
constexpr uint16_t kPvBase = 0x0120;

machines::ReceivedPosition g_received{};
double g_speed = 0.0;

// The ten bytes that move once the machine searches: 0x000A-0x000B and 0x0120-0x0127.
struct ChangeMarker {
    uint8_t bytes[10];
    // Compares all ten bytes, so a change in one of them is enough to make two markers differ.
    bool operator==(const ChangeMarker&) const = default;
};
ChangeMarker change_marker() {
    const uint8_t* m = mm4_machine().block.memory;
    ChangeMarker c{};
    c.bytes[0] = m[kInfoByte];
    c.bytes[1] = m[kDepthByte];
    // Eight bytes are the first four from-and-to pairs of the line that read_info decodes.
    std::memcpy(c.bytes + 2, m + kPvBase, 8);
    return c;
}

bool mm4_board_is(const toolkit::RulesBoard& expected) {
    toolkit::RulesBoard machine{};
    // An unreadable board counts as different.
    return mm4_read_machine_board(&machine) && mm4_same_squares(machine, expected);
}

// The POS set-up of the received FEN board on a machine at its power-on state.
int set_up_fen(const machines::ReceivedPosition& p) {
    Mm4Front& f = mm4_front();
    const toolkit::RulesBoard& b = p.fen_board;
    mm4_press_key(kKeyPos);
    char text[kDisplayRoom];
    mm4_read_afficheur(text, nullptr);
    // Checked before a piece is keyed in. On refusal the display is journalled first, because the
    // exit key may change it.
    if (!(text[0] == 'P' && text[1] == '0' && text[2] == '5')) {
        mm4_io().journal_write("mode POS refuse [%s]", text);
        mm4_status_dump("pos");
        mm4_press_key(kKeyExit);
        return 0;
    }
    for (int i = 0; i < 14; ++i) mm4_press_key(kKeyEnt);
    for (int sq = 0; sq < 64; ++sq) {
        // Five keys for each piece: colour, piece, file, rank, ENT. A black knight on g8 (square
        // 62, code -2) is keyed as black, 2, 7, 8, ENT.
        const int code = b.squares[sq];
        if (code == 0) continue;
        mm4_press_key(code > 0 ? kKeyWhite : kKeyBlack);
        mm4_press_key(kNumberKey[code > 0 ? code : -code]);
        mm4_press_key(kNumberKey[(sq & 7) + 1]);
        mm4_press_key(kNumberKey[(sq >> 3) + 1]);
        mm4_press_key(kKeyEnt);
    }
    mm4_press_key(b.side != 0 ? kKeyWhite : kKeyBlack);
    mm4_press_key(kKeyEnt);
    mm4_press_key(kKeyExit);
    // Set before the settling run, so that the firmware's board and the sensors agree while it
    // runs.
    mm4_set_sensors(b);
    mm4_run_for(kLeaveSettle);
    if (!mm4_board_is(b)) {
        mm4_io().journal_write("position FEN : echiquier de la machine different");
        mm4_status_dump("fen");
        return 0;
    }
    const uint8_t latch = mm4_machine().io.control_latch;
    // Exactly one of the two low bits must be lit, 2 for white to move and 1 for black; both or
    // neither fails as well.
    if ((latch & 3) != (b.side != 0 ? 2 : 1)) {
        mm4_io().journal_write("position FEN : camp au trait de la machine different (diodes %02x)", latch);
        return 0;
    }
    // Only a notice: the set-up still succeeds, and the record starts from b with its en passant
    // square.
    if (b.ep_square >= 0)
        mm4_io().uci_send("info string la machine ne connait pas la prise en passant de la FEN");
    // Reached only after both checks, so a failed set-up leaves the game record and its FEN text
    // untouched.
    toolkit::game_record_reset(&mm4_game(), &b);
    std::strcpy(f.record_fen, p.fen_text);  // same room
    return 1;
}

// How the shared set-up steps reach the MM IV.
struct Mm4Access {
    static Mm4Front& front() { return mm4_front(); }
    static toolkit::FrontEndUnit& io() { return mm4_io(); }
    static void restore(const Mm4Instantane& s) { mm4_snapshot_restore(s); }
    static void take(Mm4Instantane* s) { mm4_snapshot_take(s); }
    static int enter_move(const toolkit::RulesMove& move, int reply_allowed) {
        // When a reply is allowed, the firmware's board may already have moved past the expected
        // position, so the display is the sign to go by.
        return mm4_enter_move(move, reply_allowed ? kTakenByDisplay : kTakenByBoard);
    }
    static bool board_is(const toolkit::RulesBoard& b) { return mm4_board_is(b); }
    static void status_dump(const char* label) { mm4_status_dump(label); }
    static void set_sensors(const toolkit::RulesBoard& b) { mm4_set_sensors(b); }
    static int fen_set_up(const machines::ReceivedPosition& p) { return set_up_fen(p); }
    // The 1 says only that the key was pressed; the display is not checked.
    static int enter_replay_mode() {
        mm4_press_key(kKeyEdit);
        return 1;
    }
    static void leave_replay_mode() {
        mm4_press_key(kKeyExit);
        mm4_run_for(kLeaveSettle);
    }
    static int start() { return mm4_start(); }

    // The think loop's.
    static constexpr uint64_t kReread = 983040;  // 0.2 s before the move is read again
    static constexpr uint64_t kSlice = 98304;    // 0.02 s, the search's step
    static int& in_step() { return mm4_front().in_step; }
    static ChangeMarker marker() { return change_marker(); }
    static bool read_info(const toolkit::RulesBoard& search_board, machines::InfoRecord* r);
    static int read_move(toolkit::RulesMove* move) { return mm4_read_move(move); }
    static void run_for(uint64_t cycles) { mm4_run_for(cycles); }
    static void press_ent() { mm4_press_key(kKeyEnt); }
    static double machine_seconds() { return mm4_machine_seconds(); }
    static uint64_t node_counter() { return mm4_machine().nmi.node_counter; }
    static uint64_t display_word() {
        // The raw bytes, still inverted and undecoded, which is enough to notice a change of
        // display.
        uint32_t w = 0;
        std::memcpy(&w, mm4_machine().io.lcd_shown, sizeof w);
        return w;
    }
    static double speed() { return g_speed; }
    static void move_piece(const toolkit::RulesMove& move) { mm4_move_piece(move); }
    // ENT starts the search; a second ENT when the machine still shows "PLAy".
    static void start_search() {
        mm4_press_key(kKeyEnt);
        char text[kDisplayRoom];
        mm4_read_afficheur(text, nullptr);
        if (std::strcmp(text, "PLAy") == 0) mm4_press_key(kKeyEnt);
    }
};

constexpr machines::PlacementTexts kPlacementTexts{
    "sortie du mode edition : echiquier de la machine different", "edition"};

// The info record the machine's RAM gives now (false when depth or the byte before it is
// out of 1..60). PV moves are checked on a copy of the search board.
bool Mm4Access::read_info(const toolkit::RulesBoard& search_board, machines::InfoRecord* r) {
    const uint8_t* m = mm4_machine().block.memory;
    const int guard = m[kInfoByte], depth = m[kDepthByte];
    if (guard < 1 || guard > 60 || depth < 1 || depth > 60) return false;
    *r = machines::InfoRecord{};
    r->depth = depth;
    // The word is in 256ths of a pawn: 384 gives 150 centipawns. Out of range, the record goes
    // without a score but keeps its depth and line.
    const int s = machines::score_word_low_first(m, kScoreWord);
    if (machines::score_in_range(s, -19999, 19999)) {
        r->has_score = 1;
        r->cp = machines::scale_rounded(s, 100, 256);
    }
    toolkit::RulesBoard board = search_board;
    // Two moves at least and eight at most: depth 1 gives 2, depth 5 gives 5 and depth 12 gives 8.
    const int longest = depth > 2 ? (depth < kPvMoves ? depth : kPvMoves) : 2;
    for (int i = 0; i < longest; ++i) {
        const int from = m[kPvBase + 2 * i], to = m[kPvBase + 2 * i + 1];
        // A code is 10 * file + rank + 1, with two unused values in each ten: 52 is f2 (square
        // 13), while 9 and 80 are refused. Zero is refused too, before it could give a negative
        // square.
        auto valid = [](int code) { return code != 0 && code <= 80 && (code - 1) % 10 <= 7; };
        if (!valid(from) || !valid(to)) break;
        const int from_sq = (from - 1) / 10 + 8 * ((from - 1) % 10);
        const int to_sq = (to - 1) / 10 + 8 * ((to - 1) % 10);
        // The first move refused ends the line, and those already appended stay.
        if (!machines::info_pv_append(&board, from_sq, to_sq, r)) break;
    }
    return true;
}

}  // namespace

machines::ReceivedPosition& mm4_received() { return g_received; }
double& mm4_speed() { return g_speed; }

int mm4_place(int move_count) { return machines::place<Mm4Access>(g_received, move_count, kPlacementTexts); }

int mm4_play(int n, double budget, double go_time, toolkit::RulesMove* out) {
    return machines::family_play<Mm4Access>(g_received, n, budget, go_time, out, kPlacementTexts,
                                            kFastPathLongest);
}

}  // namespace brisel::mm4
