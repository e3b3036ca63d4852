#pragma once
// Stand-in machine units: test doubles behind the machine table. Each of the eight slots
// has its own two stream globals and a UCI main that answers as its script says, so the
// ensemble's real start, turns, vote and report run against them over real pipes and
// threads.
#include <string>
#include <vector>

#include "machines/common/unit_interface.h"

namespace brisel::ensemble::standin {

// What a stand-in answers to "go".
enum class Answer {
    first_legal,  // the first legal move of the position
    last_legal,   // the last legal move
    fixed,        // the text in `move`, legal or not
    never,        // no "bestmove" at all
};

struct Script {
    bool firmware_present = true;
    bool answers_uci = true;
    bool answers_ready = true;
    Answer answer = Answer::first_legal;
    std::string move;                      // for Answer::fixed
    std::vector<std::string> moves_by_go;  // for Answer::fixed: the move of go 1, 2, ...
    bool waits_for_stop = false;           // thinks until "stop" (also always under "go infinite")
    int late_ms = 0;                       // after "stop", waits this long before answering ...
    int late_on_go = 0;                    // ... on this "go" only (1 = the first); 0 = on every "go"
    int depth = 5;
    int score_cp = 20;
    int mate = 0;
    bool sends_info = true;
    std::string said_before_answer;  // a line said just before the "bestmove" (a fallback's info line) ...
    int said_on_go = 0;              // ... of this "go" only (1 = the first); 0 = of every "go"
};

// Sets the script of a slot (0 to 7); takes effect at the stand-in's next start.
void set_script(int slot, const Script& script);
void set_all_scripts(const Script& script);

// The journal variable names the stand-ins look at (those of the table by default); a
// test that gives its ensemble fresh names passes them here too.
void set_journal_vars(const char* const* names);

// The unit of a slot, for the machine table.
const machines::UnitInterface* unit(int slot);

// What a slot's stand-in saw since its last start.
struct Record {
    std::vector<std::string> received;  // every line, in order
    std::string journal_value;          // its journal variable, read when its main started
    bool journal_set = false;
    bool every_journal_set = false;  // all eight machines' variables were set by then
    int starts = 0;
};
Record record(int slot);

// Waits (up to timeout_ms) until the slot has received line; its lines reach it through a
// pipe and its own thread, a little after the ensemble sent them.
bool wait_for_line(int slot, const std::string& line, int timeout_ms = 3000);

// The "go" lines a slot received, in order.
std::vector<std::string> go_lines(int slot);

}  // namespace brisel::ensemble::standin
