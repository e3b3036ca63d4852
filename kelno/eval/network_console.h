// Whole console lines written by the evaluation (the export's outcome). The engine shell may
// route them through its own console lock by installing a writer; by default they go to
// standard output under a lock of this unit.
#pragma once

#include <functional>
#include <string_view>

namespace Kelno::Eval::NNUE {

using ConsoleWriter = std::function<void(std::string_view line)>;

void set_console_writer(ConsoleWriter writer);
void write_console_line(std::string_view line);

}  // namespace Kelno::Eval::NNUE
