// The tablebase registry as the engine shell sees it. Probing the tables is not part of
// this build: the option SyzygyPath stays empty, no table is registered, and the largest
// covered piece count stays 0, so the search never probes.
#pragma once

#include <string>

namespace kelno {

// Re-reads the tables from the folders the text names (empty: none).
void tablebase_init(const std::string& paths);

// The largest piece count that the registered tables cover; 0 when none is registered.
int tablebase_max_cardinality();

}  // namespace kelno
