#pragma once
// The ensemble's two options and the values it reads from the environment at start:
// "Vitesse" (speed factor of the machines), "TempsCible" and BRISEL_CIBLE (target seconds
// per move), BRISEL_JOURNAL (the journal file) and the executable's folder.
#include <cstddef>

namespace brisel::ensemble {

constexpr double kTargetMin = 5.0;  // "TempsCible" range, as the "uci" answer announces it
constexpr double kTargetMax = 600.0;
constexpr double kTargetDefault = 15.0;
constexpr std::size_t kPathRoom = 1100;  // every path text of the ensemble

// "Vitesse": "max" or "maximum" give 0; else one leading 'x' or 'X' is skipped and the
// rest read as a decimal number; text that is no number (also "inf" or "nan") gives 0.
double ens_parse_speed(const char* value);

// How a target value was taken.
enum class TargetCheck {
    accepted,  // a number within 5 to 600
    raised,    // a number below 5: 5 was stored
    lowered,   // a number above 600: 600 was stored
    refused,   // no finite number: nothing was stored
};

// Checks a "TempsCible" or BRISEL_CIBLE text; on anything but `refused` writes the value
// to store (clamped into 5..600) to *target.
TargetCheck ens_check_target(const char* text, double* target);

// The executable's folder from its full path: '\' made '/', cut at the last '/', "." when
// there is none. Returns false when the result does not fit in room (out is then ".").
bool ens_folder_of(const char* exe_path, char* out, std::size_t room);

// How the journal path was formed.
enum class JournalPathForm {
    from_variable,      // BRISEL_JOURNAL, its first "%p" replaced by the process id
    default_pattern,    // "%s/journaux/brisel_%d.txt"
    variable_too_long,  // BRISEL_JOURNAL (or its expansion) does not fit: default pattern used
};

// Forms the ensemble's journal path into out (room kPathRoom). variable is the value of
// BRISEL_JOURNAL, or null when it is unset; an empty value gives an empty path (no journal).
JournalPathForm ens_form_journal_path(const char* variable, const char* exe_dir, int pid, char* out,
                                      std::size_t room);

// The default journal of a machine: "%s/journaux/brisel_%d_%s.txt" with the blanks of the
// part after exe_dir made '_'. Returns false when it does not fit in room (1,200 bytes).
bool ens_machine_journal_path(const char* exe_dir, int pid, const char* short_name, char* out,
                              std::size_t room);

}  // namespace brisel::ensemble
