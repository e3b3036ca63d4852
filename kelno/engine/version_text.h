// The engine's name, version, credit and build texts.
#pragma once

#include <string>

namespace kelno {

// "Kelno 18".
std::string engine_version_text();

// The version, then "\nid author " (for UCI) or " by ", then the developers' credit line.
std::string engine_info_text(bool for_uci);

// Four lines describing the build: compiler, architecture, settings, version macro. Each
// line starts with a line feed; the text ends with one.
std::string compiler_info_text();

}  // namespace kelno
