// Journal lines, program folder and journal path.
#include "toolkit/journal.h"

#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/process.h"

namespace toolkit {

// Builds the program folder and journal path as bounded strings, then appends time-stamped lines
// to that path. Journal::form_path takes its pattern from the environment or builds a default
// under the program folder, expands the process id and stores the result through set_path. Writing
// starts in journal_write, which hands its arguments to journal_write_list. The path is read there
// without the lock, which covers the append alone, so the path and the failure report belong to
// the set-up before several threads write.
void program_folder_from_path(const char* executable_path, char folder[program_folder_room]) {
    std::strncpy(folder, executable_path, program_folder_room - 1);
    folder[program_folder_room - 1] = '\0';
    char* last_slash = nullptr;
    for (char* c = folder; *c != '\0'; ++c) {
        if (*c == '\\') *c = '/';
        if (*c == '/') last_slash = c;
    }
    if (last_slash != nullptr)
        *last_slash = '\0';
    else
        std::strcpy(folder, ".");
}

void find_program_folder(char folder[program_folder_room]) {
    char path[program_folder_room];
    if (platform::executable_path(path, sizeof path) == 0) {
        std::strcpy(folder, ".");
        return;
    }
    program_folder_from_path(path, folder);
}

void journal_path_expand_pid(const char* pattern, int process_id, char path[journal_path_room]) {
    const char* marker = std::strstr(pattern, "%p");
    if (marker == nullptr) {
        // The pattern is passed as an argument and not as the format, so other percent signs in it
        // stay plain text.
        std::snprintf(path, journal_path_room, "%s", pattern);
        return;
    }
    // Joins the text before the marker, the id and the text after the two marker characters:
    // "j_%p_%p.txt" with id 42 gives "j_42_%p.txt".
    std::snprintf(path, journal_path_room, "%.*s%d%s", static_cast<int>(marker - pattern), pattern,
                  process_id, marker + 2);
}

void Journal::set_path(const char* path) { std::snprintf(journal_path, sizeof journal_path, "%s", path); }

void Journal::form_path(const char* journal_variable, const char* program_folder) {
    char pattern[journal_path_room];
    // A negative result selects the default path; a variable set to nothing gives an empty
    // pattern, and so an empty path, which turns the journal off.
    if (platform::env_get(journal_variable, pattern, sizeof pattern) < 0) {
        char folder[journal_path_room];
        std::snprintf(folder, sizeof folder, "%s/journaux", program_folder);
        platform::make_folder(folder);  // failure, for example because it exists, is ignored
        // The doubled percent sign leaves a literal "%p" in the pattern for
        // journal_path_expand_pid to replace.
        std::snprintf(pattern, sizeof pattern, "%s/journaux/journal_%%p.txt", program_folder);
    }
    char path[journal_path_room];
    journal_path_expand_pid(pattern, platform::process_id(), path);
    set_path(path);
}

void Journal::journal_write(const char* format, ...) {
    va_list values;
    va_start(values, format);
    journal_write_list(format, values);
    va_end(values);
}

void Journal::journal_write_list(const char* format, va_list values) {
    if (journal_path[0] == '\0') return;
    char line[journal_line_room];
    int hour, minute, second;
    platform::local_time(&hour, &minute, &second);
    int prefix = std::snprintf(line, sizeof line, "%02d:%02d:%02d ", hour, minute, second);
    // Ensures that the room left for the text, computed below, is positive before it is converted
    // to an unsigned size.
    if (prefix < 0 || prefix >= journal_line_room - 1) return;
    std::vsnprintf(line + prefix, static_cast<std::size_t>(journal_line_room - 1 - prefix), format, values);
    std::size_t length = std::strlen(line);
    int written;
    {
        platform::LockHold hold(lock_);
        written = platform::append_line_to_file(journal_path, line, length);
    }
    // The exchange lets a single thread through, even when several fail together; later failures
    // stay silent.
    if (written == 0 && !failure_said_.exchange(true)) {
        char report[journal_path_room + 64];
        std::snprintf(report, sizeof report, "info string journal impossible a ouvrir : %s", journal_path);
        if (failure_report_ != nullptr) {
            failure_report_(failure_report_context_, report);
        } else {
            // One call, so that the line stays whole beside other writers of the stream.
            std::strcat(report, "\n");
            std::fputs(report, stdout);
            std::fflush(stdout);
        }
    }
}

void Journal::set_failure_report(void (*report)(void* context, const char* line), void* context) {
    failure_report_ = report;
    failure_report_context_ = context;
}

}  // namespace toolkit
