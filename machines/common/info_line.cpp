/*
 * Builds a principal variation move by move, tells whether a record changed, and prints it with
 * the search's figures. info_pv_append advances the caller's board together with the record, so
 * square pairs must arrive in playing order, starting from the position the line begins at. Time,
 * nodes and nps stay outside InfoRecord, so their progress alone does not make info_differs true.
 */
#include "machines/common/info_line.h"

#include <cstdio>
#include <cstring>

namespace brisel::machines {

bool info_differs(const InfoRecord& a, const InfoRecord& b) {
    // cp is compared even when has_score is 0, so an unused cp has to keep a steady value for two
    // records to count as equal.
    if (a.depth != b.depth || a.cp != b.cp || a.has_score != b.has_score || a.pv_count != b.pv_count)
        return true;
    for (int i = 0; i < a.pv_count && i < kPvRoom; ++i) {
        if (std::strcmp(a.pv[i], b.pv[i]) != 0) return true;
    }
    return false;
}

int info_pv_append(toolkit::RulesBoard* board, int from, int to, InfoRecord* record) {
    if (from < 0 || from > 63 || to < 0 || to > 63 || record->pv_count >= kPvRoom) return 0;
    // Squares 12 and 28 give "e2e4". The second terminator leaves room for the promotion letter
    // written into text[4].
    char text[kMoveTextRoom] = {static_cast<char>('a' + from % 8),
                                static_cast<char>('1' + from / 8),
                                static_cast<char>('a' + to % 8),
                                static_cast<char>('1' + to / 8),
                                '\0',
                                '\0'};
    toolkit::RulesMove move{};
    if (!toolkit::rules_find_move(board, text, &move)) {
        text[4] = 'q';
        if (!toolkit::rules_find_move(board, text, &move)) return 0;
    }
    char own[toolkit::rules_move_text_room];
    toolkit::rules_move_text(&move, own);
    std::memcpy(record->pv[record->pv_count], own, kMoveTextRoom - 1);
    record->pv[record->pv_count][kMoveTextRoom - 1] = '\0';
    ++record->pv_count;
    // Made only after the text is stored, so the next pair is looked up in the position after this
    // move.
    toolkit::rules_make_move(board, &move);
    return 1;
}

SearchFigures SearchClock::at(double now_real, uint64_t nodes_now) const {
    const double seconds = now_real - start_real;
    // The difference is unsigned, so nodes_now must not be below start_nodes or it wraps to a huge
    // count.
    const unsigned long long nodes = nodes_now - start_nodes;
    SearchFigures f{};
    f.time_ms = static_cast<int>(seconds * 1000.0);
    f.nodes = nodes;
    // 5000 nodes in 2.5 seconds give 2000; the threshold also keeps a zero time out of the
    // division.
    f.nps = seconds > 0.001 ? static_cast<unsigned long long>(static_cast<double>(nodes) / seconds) : 0ULL;
    return f;
}

int format_info_line(const InfoRecord& r, const SearchFigures& f, InfoLayout layout, char* text,
                     size_t room) {
    if (room == 0) return -1;
    size_t used = 0;
    bool fits = true;
    auto add = [&](const char* format, auto... values) {
        if (!fits) return;
        const int n = std::snprintf(text + used, room - used, format, values...);
        // snprintf returns the length it needed without the terminator, so 10 characters into 10
        // remaining bytes already count as cut off. After that, add does nothing, and no later
        // piece can follow a gap.
        if (n < 0 || static_cast<size_t>(n) >= room - used)
            fits = false;
        else
            used += static_cast<size_t>(n);
    };
    add("info depth %d", r.depth);
    if (r.has_score) add(" score cp %d", r.cp);
    if (layout == InfoLayout::kTimeNodesNps)
        add(" time %d nodes %llu nps %llu pv", f.time_ms, f.nodes, f.nps);
    else
        add(" nodes %llu nps %llu time %d pv", f.nodes, f.nps, f.time_ms);
    for (int i = 0; i < r.pv_count && i < kPvRoom; ++i) add(" %s", r.pv[i]);
    if (!fits) {
        text[0] = '\0';
        return -1;
    }
    return static_cast<int>(used);
}

}  // namespace brisel::machines
