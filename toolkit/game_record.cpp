// Appending to a GameRecord.
#include "toolkit/game_record.h"

namespace toolkit {

void game_record_reset(GameRecord* record, const RulesBoard* board) {
    record->count = 0;
    record->board = *board;
}

int game_record_move(GameRecord* record, const RulesMove* move) {
    // Valid slots are 0 to 1,199, so this test comes before any write: a refused move leaves
    // texts, count and board as they were.
    if (record->count < 0 || record->count >= game_record_room) return 0;
    rules_move_text(move, record->moves[record->count]);
    ++record->count;
    rules_make_move(&record->board, move);
    return 1;
}

}  // namespace toolkit
