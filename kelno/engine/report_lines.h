// The UCI report lines of the engine's own command loop: "info" lines for the search's
// reports, "bestmove", and "info string" lines for free text. Each line is written whole
// under the console lock.
#pragma once

#include <string>
#include <string_view>

#include "kelno/search/search_reports.h"

namespace kelno {

class Engine;

// "info depth D score S".
void print_no_moves_report(const InfoShort& report);
// "info depth .. seldepth .. multipv .. score ..[ bound][ wdl W D L] nodes .. nps .. hashfull ..
// tbhits .. time .. pv ...".
void print_full_report(const InfoFull& report, bool show_wdl);
// "info depth D currmove M currmovenumber N".
void print_iteration_report(const InfoIteration& report);
// "bestmove B[ ponder P]".
void print_best_move(std::string_view best, std::string_view ponder);
// One "info string " line per line of the text that is not all white space; no flush.
void print_info_string_lines(std::string_view text);

// The composed lines, without line end (the printers write these).
std::string full_report_text(const InfoFull& report, bool show_wdl);
std::string iteration_report_text(const InfoIteration& report);

// Installs the printers above as the engine's five listeners; the full report shows the
// WDL part while option UCI_ShowWDL is on (read at each report).
void init_search_update_listeners(Engine& engine);

}  // namespace kelno
