// Fills the search core's process-wide tables once before any test runs, as the engine does
// at start-up. Every test binary of the judge engine compiles this file in.
#include <gtest/gtest.h>

#include "kelno/search/bitboard.h"
#include "kelno/search/position_keys.h"

namespace {

class SearchTablesEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        kelno::bitboard_tables_init();
        kelno::position_keys_init();
    }
};

[[maybe_unused]] ::testing::Environment* const tables_environment =
    ::testing::AddGlobalTestEnvironment(new SearchTablesEnvironment);

}  // namespace
