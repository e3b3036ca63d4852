/*
 * Formats the search's reports as UCI lines and prints them under the console lock. The engine
 * calls the listeners installed here, each of which hands its report to one printer. Longer
 * reports are first composed as a string and then written in one call, while the short ones stream
 * straight to std::cout between taking and releasing the lock.
 */
#include "kelno/engine/report_lines.h"

#include <iostream>

#include "kelno/engine/console.h"
#include "kelno/engine/engine.h"
#include "kelno/engine/process_texts.h"
#include "kelno/engine/score_text.h"

namespace kelno {

void print_no_moves_report(const InfoShort& report) {
    // std::endl flushes before the release, so the line is out before another thread can take the
    // lock.
    std::cout << console_sync_take << "info depth " << report.depth << " score "
              << score_to_uci_text(report.score) << std::endl
              << console_sync_release;
}

std::string full_report_text(const InfoFull& report, bool show_wdl) {
    std::string line = "info depth " + std::to_string(report.depth);
    line += " seldepth " + std::to_string(report.sel_depth);
    line += " multipv " + std::to_string(report.multipv);
    line += " score " + score_to_uci_text(report.score);
    // The optional parts bring their own leading blank, so leaving one out leaves no double blank
    // in the line.
    if (!report.bound.empty()) {
        line += ' ';
        line += report.bound;
    }
    if (show_wdl) {
        line += " wdl ";
        line += report.wdl;
    }
    line += " nodes " + std::to_string(report.nodes);
    line += " nps " + std::to_string(report.nps);
    line += " hashfull " + std::to_string(report.hashfull);
    line += " tbhits " + std::to_string(report.tb_hits);
    line += " time " + std::to_string(report.time_ms);
    // The moves go last because their number varies and the reader takes them up to the line's
    // end.
    line += " pv ";
    line += report.pv;
    return line;
}

void print_full_report(const InfoFull& report, bool show_wdl) {
    const std::string line = full_report_text(report, show_wdl);
    console_write_line(line.data(), line.size());
}

std::string iteration_report_text(const InfoIteration& report) {
    std::string line = "info depth " + std::to_string(report.depth);
    line += " currmove ";
    line += report.current_move;
    line += " currmovenumber " + std::to_string(report.current_move_number);
    return line;
}

void print_iteration_report(const InfoIteration& report) {
    const std::string line = iteration_report_text(report);
    console_write_line(line.data(), line.size());
}

void print_best_move(std::string_view best, std::string_view ponder) {
    std::cout << console_sync_take << "bestmove " << best;
    if (!ponder.empty()) std::cout << " ponder " << ponder;
    std::cout << std::endl << console_sync_release;
}

void print_info_string_lines(std::string_view text) {
    // One lock spans the whole text, so lines from other threads that use the lock cannot land
    // between its parts.
    console_lock_begin();
    if (!text.empty()) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = text.find('\n', start);
            const std::string line(
                text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
            // Blank pieces are dropped: "a\n\nb\n" prints two lines, for a and b, and nothing for
            // the empty middle or the end.
            if (!is_all_whitespace(line)) std::cout << "info string " << line << '\n';
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
    }
    console_lock_end();
}

void init_search_update_listeners(Engine& engine) {
    engine.set_iteration_listener([](const InfoIteration& report) { print_iteration_report(report); });
    engine.set_no_moves_listener([](const InfoShort& report) { print_no_moves_report(report); });
    // This listener captures the engine by reference because the option is looked up anew for each
    // report.
    engine.set_full_info_listener([&engine](const InfoFull& report) {
        print_full_report(report, engine.options_map().lookup("UCI_ShowWDL").as_int() != 0);
    });
    engine.set_best_move_listener(
        [](std::string_view best, std::string_view ponder) { print_best_move(best, ponder); });
    engine.set_network_check_listener([](std::string_view text) { print_info_string_lines(text); });
}

}  // namespace kelno
