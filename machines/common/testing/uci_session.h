// One run of a machine unit's main on a pair of pipes, driven by a test as the ensemble
// drives it: lines are sent to its input stream and its answers collected from its output
// stream; its journal goes to a file of the session's own. Works on any UnitInterface.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "machines/common/unit_interface.h"

namespace brisel::machines::testing {

// The unit a session runs, and how: the variable that names its journal, the variables a
// session clears so that the caller's environment does not reach the unit (each set to
// ""), and the unit's call that puts a stand-in firmware in place (null: none; called with
// null again at the end).
struct SessionUnit {
    const UnitInterface* unit;
    const char* journal_variable;
    std::vector<std::string> cleared_variables;
    void (*install_firmware)(const uint8_t* image);
};

class UciSession {
  public:
    // Starts the unit's main with `firmware` in place of the built-in image (null: the
    // built-in one). Extra environment settings as NAME=VALUE.
    UciSession(const SessionUnit& unit, const uint8_t* firmware,
               const std::vector<std::string>& environment = {});
    ~UciSession();

    void send(const std::string& line);
    // Waits until a line beginning with prefix arrives after the ones already taken by
    // earlier waits; returns it, or "" after `seconds`.
    std::string wait_for(const std::string& prefix, double seconds = 300);
    // Every line received so far.
    std::vector<std::string> received();
    // Waits until the unit's main has returned (on a "quit" it took, the input still open);
    // false after `seconds`.
    bool wait_main_return(double seconds);
    // Ends the input (the unit's main then returns) and waits for the threads.
    void finish();

    // The journal's text, with "\n" line ends whatever the system writes.
    std::string journal() const;
    // Waits until the journal holds the text; false after `seconds`.
    bool wait_journal(const std::string& text, double seconds = 300) const;
    const std::string& journal_path() const { return journal_path_; }

  private:
    void read_output();

    std::FILE* to_unit_ = nullptr;
    std::FILE* unit_in_ = nullptr;
    std::FILE* unit_out_ = nullptr;
    std::FILE* from_unit_ = nullptr;
    std::thread main_;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::string> lines_;
    size_t taken_ = 0;
    bool finished_ = false;
    bool main_returned_ = false;  // under mutex_
    std::string journal_path_;
    SessionUnit unit_;
};

// True when text holds part; the number of times it does (overlaps counted).
inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}
inline int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A unit with its real image built in plays `plies` moves from the start position, one
// "go movetime <ms>" each, and must answer every one with a move (a failure is reported).
// Then the session is finished; the journal must show `power_on_line` and no fallback move.
void play_short_game(UciSession& session, int plies, int movetime_ms, const std::string& power_on_line);

// A short game from the start position in which Black answers e7e5, d7d6, g8f6 whatever the
// unit plays, one "go movetime <ms>" per move: the unit's "bestmove" lines, in order (fewer
// when one carries no move). The session is finished. Played twice, it shows whether two
// ways of running the machine choose the same moves.
std::vector<std::string> play_against_fixed_replies(UciSession& session, int movetime_ms);

}  // namespace brisel::machines::testing
