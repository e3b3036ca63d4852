// Fills the process-wide tables once before any test runs, as the engine does at start-up.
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

#if defined(BRISEL_SANITIZED)
// The transposition-table tests ask for memory no system has and expect a null answer, as
// the plain allocator gives; the sanitizer's allocator would end the process instead.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif
