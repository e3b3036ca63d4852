#include "kelno/engine/tablebase_registry.h"

namespace kelno {

namespace {

int max_cardinality = 0;

}  // namespace

void tablebase_init(const std::string& /*paths*/) {
    // No table reader is built in: whatever the folders, nothing is registered.
    max_cardinality = 0;
}

int tablebase_max_cardinality() { return max_cardinality; }

}  // namespace kelno
