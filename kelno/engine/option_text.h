// The UCI text side of the options: "setoption" commands and the option declarations of
// the "uci" answer.
#pragma once

#include <iosfwd>

#include "kelno/search/options.h"

namespace kelno {

// Reads the rest of a "setoption" command (after the command word): one word discarded
// (normally "name"), the name up to the word "value", then the value; words are joined by
// single blanks. A known name gets the value through Option::assign_text (whose conversion
// errors reach the caller); an unknown one prints "No such option: " and the name.
void apply_setoption(OptionsMap& options, std::istream& in);

// The same from a text, as the judge's start applies its fixed settings.
void apply_setoption_text(OptionsMap& options, const std::string& command);

// "\noption name <name> type <kind>" and the default (and bounds) of every option, in the
// order the options were added; no line end after the last one.
std::ostream& write_declarations(const OptionsMap& options, std::ostream& out);

}  // namespace kelno
