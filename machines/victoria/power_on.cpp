/*
 * Drives the emulated machine from outside by writing key lines and sensor bytes into its io block
 * and running machine time between the writes, so that the firmware can notice each change.
 * vic_start brings the machine and the game record to the same start position. vic_enter_move then
 * builds on that agreement: it plays a move from the record's board and extends the record only
 * after the board in the machine's RAM confirms it.
 */
#include "machines/victoria/power_on.h"

#include <cstring>

#include "machines/common/front_panel.h"
#include "machines/victoria/firmware.h"
#include "machines/victoria/game.h"
#include "machines/victoria/readers.h"
#include "machines/victoria/run_loop.h"
#include "machines/victoria/unit_io.h"
#include "toolkit/game_record.h"

namespace brisel::victoria {
namespace {

void set_key_line(int line, uint8_t mask) { vic_machine().io.key_lines[line & 1] = mask; }

// sensors holds one byte per file and one bit per rank. Square 28 (e4) gives file 28 & 7 = 4 and
// bit 28 >> 3 = 3, so it changes 0x08 in sensors[4].
void set_square(int square, bool occupied) {
    uint8_t& file = vic_machine().io.sensors[square & 7];
    const uint8_t bit = static_cast<uint8_t>(1u << (square >> 3));
    file = occupied ? static_cast<uint8_t>(file | bit) : static_cast<uint8_t>(file & ~bit);
}

const machines::FrontPanel kPanel{set_key_line, set_square, vic_run_for};

// The code must be the unsigned piece code; a black piece's negative code would index before the
// table.
void press_promotion_key(int code) { vic_press(VicKey{1, kPieceKeyMask[code]}); }

const machines::SensorMoveTiming kMoveTiming{kSettle, kSecondHalf, kConfirmWait, press_promotion_key};

}  // namespace

void vic_press(VicKey key) { machines::press_key(kPanel, key.line, key.mask, kKeyHold, kSettle); }

void vic_press_level_a() {
    vic_press({0, 0x40});
    vic_press(kKeyKing);
    vic_press(kKeyStop);
    // vic_press has already run kSettle after the release, so the firmware gets 0.6 s in all after
    // the last key.
    vic_run_for(kSettle);
}

void vic_press_mode_arbitre() {
    vic_press({0, 0x40});
    vic_press({0, 0x10});
    vic_press(kKeyStop);
    vic_run_for(kSettle);
}

void vic_press_setup() {
    vic_press({0, 0x01});
    vic_press({0, 0x80});
    vic_press({0, 0x20});
    vic_press({0, 0x01});
}

void vic_set_sensors_from(const toolkit::RulesBoard& board) {
    std::memset(vic_machine().io.sensors, 0, 8);
    for (int sq = 0; sq < 64; ++sq) {
        if (board.squares[sq] != 0) set_square(sq, true);
    }
}

int vic_start() {
    VicFront& f = vic_front();
    ++f.power_on_count;
    // Cleared before anything can fail, so each early return leaves the machine marked as off.
    f.powered_on = 0;
    const machines::FirmwareImage& image = vic_firmware();
    if (!image.present()) {
        f.in_step = 0;
        vic_unit().journal_write(
            "demarrage %d : image du micrologiciel absente (%s attendu a la construction)", f.power_on_count,
            image.file_name);
        return 0;
    }
    vic_hardware_reset(image.bytes);
    toolkit::RulesBoard start{};
    toolkit::rules_init(&start);
    vic_set_sensors_from(start);
    // kBootEnd is an absolute cycle count, not a duration like the values given to vic_run_for.
    // The sensors are filled before this run so that the firmware boots with the pieces standing.
    vic_run_until(kBootEnd);
    vic_press_level_a();
    toolkit::game_record_reset(&vic_game(), &start);
    f.record_fen[0] = '\0';
    toolkit::RulesBoard machine{};
    if (!vic_read_machine_board(&machine) || !same_squares(machine, start)) {
        f.in_step = 0;
        vic_status_dump("demarrage");
        return 0;
    }
    // Taken only after the board check, so the snapshot holds a machine known to show the start
    // position.
    vic_snapshot_take(&f.power_on_snapshot);
    f.in_step = 1;
    vic_unit().journal_write("demarrage %d : Conchess Plymate Victoria, niveau A, instantane garde",
                             f.power_on_count);
    f.powered_on = 1;
    return 1;
}

void vic_move_piece(const toolkit::RulesBoard& before, const toolkit::RulesMove& move) {
    machines::play_move_on_sensors(kPanel, kMoveTiming, before, move);
}

int vic_enter_move(const toolkit::RulesMove& move, int reply_allowed) {
    toolkit::GameRecord& record = vic_game();
    toolkit::RulesBoard expected = record.board;
    toolkit::rules_make_move(&expected, &move);
    vic_move_piece(record.board, move);
    ++vic_front().moves_entered;
    // 600 polls of 61,440 cycles make 36,864,000 cycles, which is 6 s of machine time.
    for (int poll = 0; poll < kPollCount; ++poll) {
        vic_run_for(kPollStep);
        toolkit::RulesBoard machine{};
        if (vic_read_machine_board(&machine) && same_squares(machine, expected)) {
            if (!reply_allowed) vic_run_for(kConfirmWait);
            return vic_unit().game_record_move(&move);
        }
        // The reply may land between two polls, and then the expected board is never seen.
        // vic_read_move compares against the record's board, so the expected board stands in it
        // for that call and is put back before the move is recorded. The answer itself is dropped
        // here; only the entered move is added.
        if (reply_allowed) {
            const toolkit::RulesBoard kept = record.board;
            record.board = expected;
            toolkit::RulesMove answer{};
            const int answered = vic_read_move(&answer);
            record.board = kept;
            if (answered) return vic_unit().game_record_move(&move);
        }
    }
    char text[toolkit::rules_move_text_room];
    toolkit::rules_move_text(&move, text);
    vic_unit().journal_write("coup %s non pris par la machine", text);
    vic_status_dump("coup non pris");
    return 0;
}

}  // namespace brisel::victoria
