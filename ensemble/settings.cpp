/*
 * Turns option texts, environment values and the executable's path into values the ensemble can
 * store. No state is kept: results go to the return value and to buffers the caller owns, so the
 * path functions can run in any order once the folder is known. A path that does not fit its room
 * is replaced or emptied, not handed on cut short.
 */
#include "ensemble/settings.h"

#include <cstdio>
#include <cstring>

#include "ensemble/text.h"

namespace brisel::ensemble {

double ens_parse_speed(const char* value) {
    if (std::strcmp(value, "max") == 0 || std::strcmp(value, "maximum") == 0) return 0.0;
    if (*value == 'x' || *value == 'X') ++value;
    double v = 0.0;
    // "fast" therefore gives the same 0 as "max".
    if (!read_decimal_prefix(value, &v, nullptr)) return 0.0;
    return v;
}

TargetCheck ens_check_target(const char* text, double* target) {
    double v = 0.0;
    if (!read_decimal_whole(text, &v)) return TargetCheck::refused;
    if (v < kTargetMin) {
        *target = kTargetMin;
        return TargetCheck::raised;
    }
    if (v > kTargetMax) {
        *target = kTargetMax;
        return TargetCheck::lowered;
    }
    *target = v;
    return TargetCheck::accepted;
}

bool ens_folder_of(const char* exe_path, char* out, std::size_t room) {
    if (!copy_whole(out, room, exe_path)) {
        copy_cut(out, room, ".");
        return false;
    }
    // "C:\a\brisel.exe" ends as "C:/a"; the slashes must be turned before the search for the last
    // one.
    for (char* p = out; *p != '\0'; ++p)
        if (*p == '\\') *p = '/';
    char* last = std::strrchr(out, '/');
    if (last == nullptr) {
        copy_cut(out, room, ".");
    } else {
        *last = '\0';
    }
    return true;
}

JournalPathForm ens_form_journal_path(const char* variable, const char* exe_dir, int pid, char* out,
                                      std::size_t room) {
    out[0] = '\0';
    if (variable != nullptr) {
        // The variable is printed as an argument, not as the format, so other percent signs stay:
        // "a%pb%d" with pid 7 gives "a7b%d".
        const char* mark = std::strstr(variable, "%p");
        int n = 0;
        if (mark == nullptr) {
            n = std::snprintf(out, room, "%s", variable);
        } else {
            n = std::snprintf(out, room, "%.*s%d%s", static_cast<int>(mark - variable), variable, pid,
                              mark + 2);
        }
        // snprintf returns the length it wanted, so n equal to room already means a cut text.
        if (n >= 0 && static_cast<std::size_t>(n) < room) return JournalPathForm::from_variable;
    }
    int n = std::snprintf(out, room, "%s/journaux/brisel_%d.txt", exe_dir, pid);
    if (n < 0 || static_cast<std::size_t>(n) >= room) out[0] = '\0';
    return variable != nullptr ? JournalPathForm::variable_too_long : JournalPathForm::default_pattern;
}

bool ens_machine_journal_path(const char* exe_dir, int pid, const char* short_name, char* out,
                              std::size_t room) {
    int n = std::snprintf(out, room, "%s/journaux/brisel_%d_%s.txt", exe_dir, pid, short_name);
    if (n < 0 || static_cast<std::size_t>(n) >= room) {
        out[0] = '\0';
        return false;
    }
    // Starting after exe_dir keeps blanks in real folder names: only "MM IV" becomes "MM_IV".
    for (char* p = out + std::strlen(exe_dir); *p != '\0'; ++p)
        if (*p == ' ') *p = '_';
    return true;
}

}  // namespace brisel::ensemble
