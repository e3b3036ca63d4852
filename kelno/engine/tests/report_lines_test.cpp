// The UCI report lines.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "kelno/engine/report_lines.h"

namespace kelno {
namespace {

// Compares the UCI report lines character by character, field order and spacing included. Full
// reports come back as strings from full_report_text; the other reports are printed, and
// CoutCapture collects them from std::cout. The helpers score and full build the input, so the
// full reports differ just in score, bound and the win/draw/loss switch.
class CoutCapture {
  public:
    CoutCapture() : old_(std::cout.rdbuf(text_.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(old_); }
    std::string text() const { return text_.str(); }

  private:
    // Constructed before old_, which installs this buffer while it is being initialised; swapping
    // the two would use a stream that does not exist yet.
    std::ostringstream text_;
    std::streambuf* old_;
};

ReportedScore score(std::uint8_t kind, int value, bool win = false) {
    // The braces zero the fields, so none is left indeterminate.
    ReportedScore s{};
    s.kind = kind;
    s.value = value;
    s.tablebase_win = win;
    return s;
}

InfoFull full(ReportedScore s, const char* bound) {
    InfoFull r{};
    r.depth = 12;
    r.score = s;
    r.sel_depth = 17;
    r.multipv = 1;
    r.wdl = "66 927 7";
    r.bound = bound;
    r.time_ms = 120;
    r.nodes = 104224;
    // Agrees with the nodes and time above, 104224 * 1000 / 120 = 868533 rounded down, but is
    // printed as given.
    r.nps = 868533;
    r.tb_hits = 0;
    r.pv = "e2e4 e7e5 g1f3";
    r.hashfull = 40;
    return r;
}

TEST(ReportLines, FullReports) {
    EXPECT_EQ(
        full_report_text(full(score(ReportedScore::centipawns, 31), ""), true),
        "info depth 12 seldepth 17 multipv 1 score cp 31 wdl 66 927 7 nodes 104224 nps 868533 hashfull 40 "
        "tbhits 0 time 120 pv e2e4 e7e5 g1f3");
    // The report still carries its wdl text; the false flag alone leaves the field out.
    EXPECT_EQ(full_report_text(full(score(ReportedScore::centipawns, 31), ""), false),
              "info depth 12 seldepth 17 multipv 1 score cp 31 nodes 104224 nps 868533 hashfull 40 tbhits 0 "
              "time 120 "
              "pv e2e4 e7e5 g1f3");
    // The bound word belongs directly behind the score, ahead of wdl.
    EXPECT_EQ(
        full_report_text(full(score(ReportedScore::centipawns, 31), "lowerbound"), true),
        "info depth 12 seldepth 17 multipv 1 score cp 31 lowerbound wdl 66 927 7 nodes 104224 nps 868533 "
        "hashfull 40 tbhits 0 time 120 pv e2e4 e7e5 g1f3");
    // A tablebase score counts down from 20000 by its distance: 20000 - 5 = 19995.
    const std::string tb = full_report_text(full(score(ReportedScore::tablebase, 5, true), ""), false);
    EXPECT_NE(tb.find(" score cp 19995 nodes"), std::string::npos);
    // Mate distances are held in plies and printed in moves: 3 plies are 2 moves, and -2 plies are
    // -1. The search text runs on to " nodes", so "mate 2" cannot match a longer number such as
    // "mate 20".
    EXPECT_NE(full_report_text(full(score(ReportedScore::mate, 3), ""), false).find(" score mate 2 nodes"),
              std::string::npos);
    EXPECT_NE(full_report_text(full(score(ReportedScore::mate, -2), ""), false).find(" score mate -1 nodes"),
              std::string::npos);
}

TEST(ReportLines, ShortIterationAndBestMove) {
    CoutCapture capture;
    print_no_moves_report(InfoShort{0, score(ReportedScore::mate, 0)});
    print_no_moves_report(InfoShort{0, score(ReportedScore::centipawns, 0)});
    print_iteration_report(InfoIteration{20, "g1f3", 7});
    print_best_move("e2e4", "e7e5");
    print_best_move("e2e4", "");
    print_best_move("(none)", "");
    // One capture spans all six calls, so their order is checked too.
    EXPECT_EQ(
        capture.text(),
        "info depth 0 score mate 0\ninfo depth 0 score cp 0\ninfo depth 20 currmove g1f3 currmovenumber 7\n"
        "bestmove e2e4 ponder e7e5\nbestmove e2e4\nbestmove (none)\n");
}

TEST(ReportLines, InfoStringLinesSkipBlankLines) {
    struct Case {
        const char* text;
        const char* printed;
    };
    // Each line with content gets its own prefix, blank lines vanish, and a final line feed adds
    // no extra line.
    const Case cases[] = {
        {"", ""},
        {"   \t ", ""},
        {"one\n\nthree", "info string one\ninfo string three\n"},
        {"a\nb\nc", "info string a\ninfo string b\ninfo string c\n"},
        {"ends with a line feed\n", "info string ends with a line feed\n"},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so its text holds that case's output alone.
        CoutCapture capture;
        print_info_string_lines(c.text);
        EXPECT_EQ(capture.text(), c.printed) << c.text;
    }
}

}  // namespace
}  // namespace kelno
