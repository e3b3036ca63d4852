// The "info" lines a front end writes while its machine searches: one record of depth,
// score and principal variation, the test whether it changed since the last line, the PV
// built from the machine's square pairs, and the time, nodes and nps of a search.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machines/common/snapshot_store.h"
#include "toolkit/rules.h"

namespace brisel::machines {

inline constexpr int kPvRoom = 12;  // moves an info line shows at most

struct InfoRecord {
    int depth;
    int cp;         // centipawns, meaningful with has_score
    int has_score;  // 0: the line carries no score
    int pv_count;
    char pv[kPvRoom][kMoveTextRoom];
};

// True when the records differ in depth, score, has-score, PV length or any PV text.
bool info_differs(const InfoRecord& a, const InfoRecord& b);

// Appends the move from -> to (squares a1 = 0 .. h8 = 63) to the record's PV when it is
// legal on *board, looked up as is and, when not found, with "q" added (a promotion taken
// as a queen's); the found move is made on *board and its own text recorded. 0 when the
// squares are off the board, the PV is full, or no legal move matches (the PV ends there).
int info_pv_append(toolkit::RulesBoard* board, int from, int to, InfoRecord* record);

// Time, nodes and nps of a search since its start.
struct SearchFigures {
    int time_ms;               // whole milliseconds, truncated
    unsigned long long nodes;  // nodes since the start
    unsigned long long nps;    // nodes / seconds, truncated; 0 within the first millisecond
};
struct SearchClock {
    double start_real;
    uint64_t start_nodes;
    SearchFigures at(double now_real, uint64_t nodes_now) const;
};

// Where the figures stand in a line with a PV.
enum class InfoLayout {
    kTimeNodesNps,  // "info depth %d[ score cp %d] time %d nodes %llu nps %llu pv ..."
    kNodesNpsTime,  // "info depth %d[ score cp %d] nodes %llu nps %llu time %d pv ..."
};

// Writes the info line of a record into text (room bytes, always terminated). Returns the
// length written, or -1 when the line did not fit (text then holds nothing).
int format_info_line(const InfoRecord& record, const SearchFigures& figures, InfoLayout layout, char* text,
                     size_t room);

}  // namespace brisel::machines
