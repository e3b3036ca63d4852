/*
 * Operates the machine through its key rows and sensor bits, letting the firmware run between
 * changes so that it can notice each one. Entering a move starts from the game record's board,
 * plays it on the sensors and polls the firmware; the record advances only once the firmware shows
 * that it took the move. Switching on goes through reset, pieces, level and board check in that
 * order, and keeps the snapshot only when all of them succeed.
 */
#include "machines/corona/power_on.h"

#include <cstring>

#include "machines/common/front_panel.h"
#include "machines/corona/firmware.h"
#include "machines/corona/game.h"
#include "machines/corona/machine.h"
#include "machines/corona/readers.h"
#include "machines/corona/run_loop.h"
#include "machines/corona/unit_io.h"
#include "toolkit/game_record.h"

namespace brisel::corona {
namespace {

void set_key_row(int row, uint8_t value) { cor_machine().io.key_rows[row] = value; }

// One byte per file, one bit per rank: e2 is square 12, so byte 4, bit 0x02. No cycles run here,
// so several squares can change before the firmware sees them.
void set_square(int square, bool occupied) {
    uint8_t& file = cor_machine().io.sensors[square & 7];
    const uint8_t bit = static_cast<uint8_t>(1u << (square >> 3));
    file = occupied ? static_cast<uint8_t>(file | bit) : static_cast<uint8_t>(file & ~bit);
}

const machines::FrontPanel kPanel{set_key_row, set_square, cor_run_for};

void press_promotion_key(int code) { cor_press(piece_key(code)); }

const machines::SensorMoveTiming kMoveTiming{
    kSensorWait, 0, 0, press_promotion_key, machines::PromotionKey::kBeforePut, false};
// Same waits without a promotion key, picked by kNoPromotionKey.
const machines::SensorMoveTiming kOwnMoveTiming{kSensorWait, 0, 0, nullptr, machines::PromotionKey::kNone,
                                                false};

}  // namespace

void cor_press(CorKey key) { machines::press_key(kPanel, key.row, key.value, kKeyHeld, kKeyReleased); }

void cor_set_sensor(int square, bool occupied) {
    set_square(square, occupied);
    cor_run_for(kSensorWait);
}

void cor_move_piece(const toolkit::RulesBoard& before, const toolkit::RulesMove& move, int flags) {
    machines::play_move_on_sensors(kPanel, (flags & kNoPromotionKey) != 0 ? kOwnMoveTiming : kMoveTiming,
                                   before, move);
}

// The record's board must still be the one before the move here, since both the expected position
// and the sensor play start from it.
int cor_enter_move(const toolkit::RulesMove& move, int playing) {
    toolkit::GameRecord& record = cor_game();
    toolkit::RulesBoard expected = record.board;
    toolkit::rules_make_move(&expected, &move);
    cor_move_piece(record.board, move, 0);
    // This first wait plus the 599 inside the loop make 600 polls of 50,000 cycles, 30,000,000 at
    // most, or 6 s of machine time.
    cor_run_for(kEntryPoll);
    for (int check = 0; check < kEntryPolls; ++check) {
        if (check > 0) cor_run_for(kEntryPoll);
        if (playing == 0) {
            if (cor_board_is(expected)) {
                cor_run_for(kAnalysisSettle);
                return cor_io().game_record_move(&move);
            }
        } else {
            // The reply is read on the expected position, not on the record's board.
            toolkit::RulesMove reply{};
            if (cor_is_thinking(expected) || cor_read_move_on(expected, &reply))
                return cor_io().game_record_move(&move);
        }
    }
    char text[toolkit::rules_move_text_room];
    toolkit::rules_move_text(&move, text);
    cor_io().journal_write("coup %s non pris par la machine", text);
    cor_status_dump("coup non pris");
    return 0;
}

int cor_start() {
    CorFront& f = cor_front();
    ++f.power_on_count;
    // Stays 0 on every early return, and becomes 1 only after the snapshot is taken.
    f.powered_on = 0;
    const machines::FirmwareImage& image = cor_firmware_slot().image();
    if (!image.present()) {
        f.in_step = 0;
        cor_io().journal_write("demarrage %d : image du micrologiciel absente (%s attendu a la construction)",
                               f.power_on_count, image.file_name);
        return 0;
    }
    cor_hardware_reset(image.bytes);
    // An absolute cycle target, unlike the relative waits that follow.
    cor_run_until(kEmptyBoot);
    toolkit::RulesBoard start{};
    toolkit::rules_init(&start);
    // All pieces go down at once, with no wait between squares.
    for (int sq = 0; sq < 64; ++sq)
        if (start.squares[sq] != 0) set_square(sq, true);
    cor_run_for(kPiecesBoot);
    cor_press(kKeyLevel);
    for (int i = 0; i < kLevelSteps; ++i) cor_press(kKeyLevelStep);
    char row1[kRowRoom], row2[kRowRoom];
    cor_read_afficheur(row1, row2);
    // The key presses give no result of their own, so the display is the proof that the twelve
    // steps reached the level.
    if (std::strcmp(row1, "LE 1") != 0 || std::strcmp(row2, "9999") != 0) {
        cor_io().journal_write("niveau 9999 non trouve (afficheur [%s] [%s])", row1, row2);
        cor_status_dump("niveau");
        return 0;
    }
    cor_press(kKeyModeExit);
    cor_run_for(kLevelExitSettle);
    toolkit::game_record_reset(&cor_game(), &start);
    f.record_fen[0] = '\0';
    if (!cor_board_is(start)) {
        f.in_step = 0;
        cor_status_dump("demarrage");
        return 0;
    }
    f.in_step = 1;
    // Taken after the board check, so the snapshot holds the chosen level and the verified start
    // position.
    cor_snapshot_take(&f.power_on_snapshot);
    cor_io().journal_write("demarrage %d : Saitek Corona, niveau 9999 s par coup, instantane garde",
                           f.power_on_count);
    f.powered_on = 1;
    return 1;
}

}  // namespace brisel::corona
