// Writes the generated translation to a folder: a header declaring every handler and the
// glue the unit provides, a fixed number of hot and cold source files of bounded size
// (the build lists them before the generator runs), one table file per bank, and a
// plain-text summary of the translation's figures.
#pragma once

#include <string>
#include <vector>

#include "tools/translate65/code_writer.h"
#include "tools/translate65/description.h"

namespace translate65 {

// The names of the files written for a description, in a fixed order.
std::vector<std::string> output_file_names(const Description& d);

bool write_output(const Description& d, const std::vector<BankCode>& banks, const std::string& folder,
                  const std::string& summary, std::string& error);

}  // namespace translate65
