/*
 * Turns a received position and a "go" into key presses and sensor changes on the emulated
 * machine. cor_play first replays the received moves on a scratch board, then either enters what
 * is new on a machine already in step or has the shared placement set up the whole game through
 * CorAccess and presses PLAY. Both ways end in cor_think_loop, which yields the move. The received
 * position must have been parsed into g_received beforehand.
 */
#include "machines/corona/play.h"

#include <cstring>

#include "machines/common/placement.h"
#include "machines/corona/game.h"
#include "machines/corona/machine.h"
#include "machines/corona/power_on.h"
#include "machines/corona/readers.h"
#include "machines/corona/run_loop.h"
#include "machines/corona/unit_io.h"

namespace brisel::corona {
namespace {

constexpr uint64_t kModeSettle = 1500000;  // after the mode-exit key
constexpr uint64_t kPlayProbe = 100000;    // between two looks after PLAY
// 250 looks 100,000 cycles apart give the machine 25,000,000 cycles, 5 machine seconds, to start
// calculating.
constexpr int kPlayProbes = 250;

machines::ReceivedPosition g_received{};
double g_speed = 0.0;

// Read both ways: the text must be there after the SETUP key and gone after the exit key, else the
// machine has refused.
bool setup_shown() {
    char row1[kRowRoom], row2[kRowRoom];
    cor_read_afficheur(row1, row2);
    return std::strncmp(row1, "5Et", 3) == 0;
}

// SETUP for the received FEN on the machine at its power-on state: every piece lifted, then
// per piece type (king to pawn) White's pieces and Black's put down after the type's key,
// the colour key pressed whenever the colour changes, and the side to move set last.
int set_up_fen(const machines::ReceivedPosition& p) {
    const toolkit::RulesBoard& b = p.fen_board;
    cor_press(kKeySetup);
    if (!setup_shown()) {
        char row1[kRowRoom], row2[kRowRoom];
        cor_read_afficheur(row1, row2);
        cor_io().journal_write("mode SETUP refuse [%s] [%s]", row1, row2);
        cor_status_dump("setup");
        return 0;
    }
    const uint8_t* sensors = cor_machine().io.sensors;
    // The low three bits of a square are its file, the next three its rank: square 12 is bit 1 of
    // sensors[4], e2.
    for (int sq = 0; sq < 64; ++sq)
        if (((sensors[sq & 7] >> (sq >> 3)) & 1) != 0) cor_set_sensor(sq, false);
    static constexpr int kTypeOrder[6] = {toolkit::king,   toolkit::queen,  toolkit::rook,
                                          toolkit::bishop, toolkit::knight, toolkit::pawn};
    // Follows the colour the machine is set to, as the colour key only toggles it. With just the
    // two kings, Black's goes down last, so White to move needs one more press at the end.
    bool white_state = true;
    for (const int type : kTypeOrder) {
        for (const bool white : {true, false}) {
            const int code = white ? type : -type;
            bool any = false;
            for (int sq = 0; sq < 64; ++sq) any = any || b.squares[sq] == code;
            // Skipped before any key is pressed, so white_state still matches the machine.
            if (!any) continue;
            cor_press(piece_key(type));
            if (white != white_state) {
                cor_press(kKeyColour);
                white_state = white;
            }
            for (int sq = 0; sq < 64; ++sq)
                if (b.squares[sq] == code) cor_set_sensor(sq, true);
        }
    }
    if (white_state != (b.side != 0)) cor_press(kKeyColour);
    cor_press(kKeyModeExit);
    cor_run_for(kModeSettle);
    if (setup_shown()) {
        cor_io().journal_write("position FEN refusee par la machine (SETUP)");
        cor_status_dump("fen");
        return 0;
    }
    // The game record and its FEN are replaced only once the machine's board has proved equal; a
    // refusal leaves both as they were.
    if (!cor_board_is(b)) {
        cor_io().journal_write("position FEN : echiquier de la machine different");
        cor_status_dump("fen");
        return 0;
    }
    if (b.ep_square >= 0)
        cor_io().uci_send("info string la machine ne connait pas la prise en passant de la FEN");
    toolkit::game_record_reset(&cor_game(), &b);
    std::strcpy(cor_front().record_fen, p.fen_text);  // same room
    return 1;
}

// Writes the sensor bytes directly, without running the machine, unlike the piece-by-piece changes
// of set_up_fen.
void set_sensors(const toolkit::RulesBoard& board) {
    uint8_t* sensors = cor_machine().io.sensors;
    std::memset(sensors, 0, 8);
    for (int sq = 0; sq < 64; ++sq)
        if (board.squares[sq] != 0)
            sensors[sq & 7] = static_cast<uint8_t>(sensors[sq & 7] | (1u << (sq >> 3)));
}

// How the shared set-up steps reach the Corona.
struct CorAccess {
    static CorFront& front() { return cor_front(); }
    static toolkit::FrontEndUnit& io() { return cor_io(); }
    static void restore(const CorInstantane& s) { cor_snapshot_restore(s); }
    static void take(CorInstantane* s) { cor_snapshot_take(s); }
    static int enter_move(const toolkit::RulesMove& move, int reply_allowed) {
        return cor_enter_move(move, reply_allowed ? 1 : 0);
    }
    static bool board_is(const toolkit::RulesBoard& b) { return cor_board_is(b); }
    static void status_dump(const char* label) { cor_status_dump(label); }
    // After a restore the sensors hold the record's board already; setting them is a check
    // that the store and the record agree, and changes nothing when they do.
    static void set_sensors(const toolkit::RulesBoard& b) { corona::set_sensors(b); }
    static int fen_set_up(const machines::ReceivedPosition& p) { return set_up_fen(p); }
    static void enter_replay_mode() { cor_press(kKeyAnalysis); }
    // Gives the machine 0.3 machine seconds (1,500,000 cycles) after the key, as set_up_fen does
    // on leaving SETUP.
    static void leave_replay_mode() {
        cor_press(kKeyModeExit);
        cor_run_for(kModeSettle);
    }
    static int start() { return cor_start(); }
};

constexpr machines::PlacementTexts kPlacementTexts{
    "sortie du mode ANALYSIS : echiquier de la machine different", "ANALYSIS"};

}  // namespace

machines::ReceivedPosition& cor_received() { return g_received; }
double& cor_speed() { return g_speed; }

// Placement alone, with no PLAY and no search; 0 means that it failed.
int cor_place(int move_count) { return machines::place<CorAccess>(g_received, move_count, kPlacementTexts); }

int cor_play(int n, double budget, double go_time, toolkit::RulesMove* out) {
    CorFront& f = cor_front();
    const machines::ReceivedPosition& p = g_received;
    toolkit::GameRecord& record = cor_game();
    {
        toolkit::RulesBoard board{};
        machines::received_start_board(p, &board);
        // Every move is checked before the first key press, so an illegal one returns 0 with the
        // machine and its step untouched.
        for (int i = 0; i < n; ++i) {
            toolkit::RulesMove move{};
            if (!toolkit::rules_find_move(&board, p.moves[i], &move)) {
                cor_io().uci_send("info string coup illegal dans la position recue : %s", p.moves[i]);
                return 0;
            }
            toolkit::rules_make_move(&board, &move);
        }
    }
    if (machines::fast_path_applies(f, record, p, n)) {
        // The machine answers the move by itself: no PLAY.
        if (!machines::fast_path_enter<CorAccess>(p, n)) return 0;
        return cor_think_loop(budget, go_time, out);
    }
    if (!machines::place<CorAccess>(p, n, kPlacementTexts)) return 0;
    cor_press(kKeyPlay);
    for (int probe = 0; probe < kPlayProbes; ++probe) {
        toolkit::RulesMove shown{};
        // A move may already be on display if the search ended between two looks, so that counts
        // as started too. The move read here is dropped; cor_think_loop fills in out.
        if (cor_is_thinking(record.board) || cor_read_move(&shown))
            return cor_think_loop(budget, go_time, out);
        cor_run_for(kPlayProbe);
    }
    cor_io().journal_write("PLAY : la machine ne calcule pas");
    cor_status_dump("PLAY");
    // The position was placed but no search was seen; out of step, the next "go" sets the game up
    // from the start.
    f.in_step = 0;
    return 0;
}

}  // namespace brisel::corona
