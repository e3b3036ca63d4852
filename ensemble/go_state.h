#pragma once
// What the ensemble keeps for one "go", from the start of the move to its "bestmove".
#include <cstdint>

#include "ensemble/rules_view.h"
#include "ensemble/time_plan.h"

namespace brisel::ensemble {

struct GoState {
    double start_time = 0.0;
    RulesBoard board{};
    char position_text[200] = {};  // "startpos" or the FEN fields joined by single blanks
    char moves_text[16000] = {};   // the stored moves, each followed by one blank
    RulesMove root_moves[kMoveListRoom] = {};
    int root_count = 0;
    double move_time = 0.0;
    double deadline = 0.0;
    // Beyond the aim: a move limited by the clock or by its "movetime" must end by hard_end.
    MoveLimit limit = MoveLimit::none;
    double hard_end = 0.0;
    int participants[8] = {};
    int participant_count = 0;
    char distinct[8][8] = {};
    int distinct_count = 0;
    char candidates_text[64] = {};
    int judge_ms = 0;
    int judge_ok = 0;
    char judge_move[8] = {};
    std::int32_t judge_depth = 0;
    std::int32_t judge_cp = 0;
    std::int32_t judge_mate = 0;
    char chosen[8] = {};
    const char* decision_word = "";
    char pv[4096] = {};
    char refusal[256] = {};  // why the position was refused, for the journal and the info line
    char fen_note[256] = {};  // the castling rights the FEN's reading left out, for the journal
};

}  // namespace brisel::ensemble
