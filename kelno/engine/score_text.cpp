/*
 * Converts a score to UCI text by its kind. Mate distances in plies are rounded to moves: 3 plies
 * give "mate 2" and -4 give "mate -2". A tablebase win at 5 gives "cp 19995".
 */
#include "kelno/engine/score_text.h"

namespace kelno {

std::string score_to_uci_text(const ReportedScore& score) {
    switch (score.kind) {
        case ReportedScore::mate: {
            const int p = score.value;
            const int moves = p > 0 ? (p + 1) / 2 : p / 2;
            return "mate " + std::to_string(moves);
        }
        case ReportedScore::tablebase:
            return "cp " + std::to_string(score.tablebase_win ? 20000 - score.value : -20000 - score.value);
        default:
            return "cp " + std::to_string(score.value);
    }
}

}  // namespace kelno
