// A unit's journal: one plain-text file to which each line is appended with its local
// time, "%02d:%02d:%02d " then the text. Also the two paths a unit forms at start: its
// program folder and its journal path.
#pragma once

#include <atomic>
#include <cstdarg>

#include "platform/threads.h"

namespace toolkit {

constexpr int program_folder_room = 1025;  // up to 1,024 characters and the terminator
constexpr int journal_path_room = 1100;    // up to 1,099 characters and the terminator
constexpr int journal_line_room = 2048;    // time stamp and text, at most 2,046 characters

// The folder of the executable whose full path is given, with "/" as separator: every
// "\" becomes "/" and the text is cut at the last "/"; "." when there is no "/".
void program_folder_from_path(const char* executable_path, char folder[program_folder_room]);

// The running executable's folder ("." when its path cannot be read).
void find_program_folder(char folder[program_folder_room]);

// The pattern with its first "%p" replaced by the process id in decimal; other "%p"
// stay. Cut to the path's room.
void journal_path_expand_pid(const char* pattern, int process_id, char path[journal_path_room]);

class Journal {
  public:
    // Empty: this unit keeps no journal.
    char journal_path[journal_path_room] = "";

    // Sets the path (cut to its room). The ensemble forms its own path this way.
    void set_path(const char* path);

    // The machine units' path: the value of the journal variable when it is set (cut to
    // 1,099 characters; set but empty means no journal), otherwise the file
    // "journaux/journal_%p.txt" under the program folder, whose "journaux" folder is
    // created; then the first "%p" becomes the process id.
    void form_path(const char* journal_variable, const char* program_folder);

    // Appends one line: the local time, then the formatted text cut to the line's room.
    // Does nothing while the path is empty. Lines of several threads never mix: each goes
    // whole, in one write, under the journal's lock. Only a regular file is written and the
    // open never waits (see append_line_to_file): a line that cannot be written is lost,
    // and the first such loss is reported once, as "info string journal impossible a
    // ouvrir : " and the path, through the failure report.
    [[gnu::format(printf, 2, 3)]] void journal_write(const char* format, ...);
    void journal_write_list(const char* format, va_list values);

    // Where that one report goes: by default a line on standard output, written beside
    // whatever else writes there; a program whose output lines several threads write gives
    // a report that writes under its own output lock. The report is called without the
    // journal's lock, so it may itself journal.
    void set_failure_report(void (*report)(void* context, const char* line), void* context);

  private:
    platform::Lock lock_;
    std::atomic<bool> failure_said_{false};
    void (*failure_report_)(void* context, const char* line) = nullptr;
    void* failure_report_context_ = nullptr;
};

}  // namespace toolkit
