/*
 * Describes this unit to the shared UCI main as one table of callbacks, texts and pointers to its
 * state, then hands that table over. The callbacks work on the same received position, front state
 * and record, so what one leaves there decides what the next can reuse. A search that ends with
 * result 2 can get a second, shorter chance through the retry callback.
 */
#include "machines/fortea/main.h"

#include <cstring>

#include "machines/common/fallback.h"
#include "machines/common/uci_main.h"
#include "machines/common/unit_hooks.h"
#include "machines/fortea/firmware.h"
#include "machines/fortea/game.h"
#include "machines/fortea/machine.h"
#include "machines/fortea/play.h"
#include "machines/fortea/power_on.h"
#include "machines/fortea/unit_io.h"

namespace brisel::fortea {
namespace {

constexpr const char* kBareFen = "(position seule)";

void new_game() {
    // Power-on leaves the record empty, so a freshly started machine stays in step; once a move is
    // recorded, the next position has to be placed anew.
    if (fa_unit().record.count >= 1) fa_front().in_step = 0;
}

// Declared ahead because retry reads the table that itself points to retry.
const machines::UnitDescription& description();

// After a failed placing (2): once more from a fresh power-on, on the bare current position
// set up as a FEN, for at most a second, and only when that fits before the answer is due.
int retry(machines::GoContext& go, int result, toolkit::RulesMove* move) {
    if (result != 2) return result;
    // At most one second: a budget of 0.4 s stays 0.4, one of 30 s becomes 1.0.
    const double budget = go.budget < 1.0 ? go.budget : 1.0;
    if (!machines::retry_fits(description(), budget)) return 0;
    FaFront& f = fa_front();
    machines::ReceivedPosition& p = fa_received();
    f.store.count = 0;
    if (!fa_start()) return 0;
    char saved_text[machines::kFenTextRoom];
    // fa_play reads its position from the shared received position, so the bare one is written
    // over it for the call and the real text and board are put back afterwards.
    std::memcpy(saved_text, p.fen_text, sizeof saved_text);
    const toolkit::RulesBoard saved_board = p.fen_board;
    p.fen_board = go.board;
    // Any non-empty text sends the power-on road through the FEN set-up, which takes its pieces
    // from fen_board and not from this text.
    std::strcpy(p.fen_text, kBareFen);
    f.store.count = 0;
    fa_unit().journal_write("machine rallumee : position seule");
    *move = toolkit::RulesMove{};
    // With 0 moves, none of the received moves is replayed: the current board is itself the start.
    const int r = fa_play(0, budget, 0.0, move);
    std::memcpy(p.fen_text, saved_text, sizeof saved_text);
    p.fen_board = saved_board;
    // The record now starts from the bare position and lacks the real game's moves, so neither it
    // nor its stored instantanes may be continued at the next go.
    f.in_step = 0;
    f.store.count = 0;
    return r;
}

void before_answer() {
    const FaMachine& m = fa_machine();
    machines::journal_interpreter_use(fa_unit(), m.interp_passages, m.interp_instructions);
}

const machines::UnitDescription& description() {
    // Built at the first call and kept for the whole process; the state it points to lives in
    // statics as well, so the addresses stay valid.
    static const machines::UnitDescription unit{
        .io = &fa_unit(),
        .id_name = "id name Novag Constellation Forte A QZ UCI",
        .id_author = "id author auteur du programme de la machine / Novag (1986)",
        .option_line = machines::kSpinSpeedOption,
        .journal_variable = "FA_JOURNAL",
        .speed_variable = "FA_VITESSE",
        .rom_variable = "FA_ROM",
        .rom_path = &fa_rom_path(),
        .speed = &fa_speed(),
        .read_speed_option = machines::speed_from_number_text,
        .read_speed_environment = machines::speed_from_number_text,
        .speed_journal = machines::kSpinSpeedJournal,
        .speed_max_word = machines::kSpinSpeedMaxWord,
        .speed_clamp_journal = machines::kSpinSpeedClampJournal,
        .position = fa_received().parts(),
        .budget_margin = machines::kBudgetMargin,
        .budget_floor = machines::kBudgetFloor,
        .reset = fa_front_reset,
        .start = fa_start,
        .powered_on = machines::front_powered_on<fa_front>,
        .new_game = new_game,
        .play = machines::play_received_moves<fa_play>,
        .retry = retry,
        .clear_in_step = machines::front_clear_in_step<fa_front>,
        .fallback = machines::FallbackRule::kFirstLegal,
        .fallback_info = machines::kFallbackInfo,
        .before_answer = before_answer,
        .unreadable_info = machines::kUnreadableFenInfo,
        .firmware = &fa_firmware_slot(),
        .absent_info = machines::kAbsentImageInfo,
    };
    return unit;
}

}  // namespace

int fa_main(int, char**) { return machines::unit_main(description()); }

}  // namespace brisel::fortea
