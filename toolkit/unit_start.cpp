// A unit's start, its journal, its game record and its crash filter.
#include <cstdarg>

#include "platform/files.h"
#include "platform/process.h"
#include "toolkit/crash_line.h"
#include "toolkit/front_end_unit.h"

namespace toolkit {

void FrontEndUnit::find_program_folder() { toolkit::find_program_folder(program_folder); }

void FrontEndUnit::form_journal_path(const char* journal_variable) {
    journal.form_path(journal_variable, program_folder);
    // A journal that cannot be written is said on the unit's own output.
    journal.set_failure_report(
        [](void* unit, const char* line) { static_cast<FrontEndUnit*>(unit)->reader_send("%s", line); },
        this);
}

void FrontEndUnit::install_crash_filter() {
    platform::stack_guarantee(unit_stack_guarantee);
    platform::install_crash_handler(&FrontEndUnit::crash_filter, this);
}

void FrontEndUnit::start_services(const char* journal_variable, platform::ThreadEntry reader) {
    form_journal_path(journal_variable);
    platform::set_unbuffered(streams.machine_out);
    install_crash_filter();
    input_queue_init(reader);
}

void FrontEndUnit::journal_write(const char* format, ...) {
    va_list values;
    va_start(values, format);
    journal.journal_write_list(format, values);
    va_end(values);
}

int FrontEndUnit::game_record_move(const RulesMove* move) {
    if (toolkit::game_record_move(&record, move)) return 1;
    char text[rules_move_text_room];
    rules_move_text(move, text);
    journal_write("partie pleine (%d coups) : coup %s non enregistre", static_cast<int>(record.count), text);
    return 0;
}

// Runs on whatever thread crashed, on POSIX inside the signal handler: it forms the line
// with plain stores and appends it in one write, without the journal's lock (the crashed
// thread may hold it).
int FrontEndUnit::crash_filter(const platform::CrashInfo& crash, void* context) {
    auto* unit = static_cast<FrontEndUnit*>(context);
    if (unit == nullptr || unit->journal.journal_path[0] == '\0') return 0;
    int time_of_day[3];
    platform::crash_local_time(&time_of_day[0], &time_of_day[1], &time_of_day[2]);
    char line[journal_line_room];
    std::size_t length =
        format_crash_line(line, sizeof line, crash, platform::executable_load_address(), time_of_day);
    platform::append_line_to_file(unit->journal.journal_path, line, length);
    return 0;
}

}  // namespace toolkit
