#include <gtest/gtest.h>

#include "cpu68k/core.h"

namespace cpu68k {
namespace {

TEST(Cpu68kTables, ExceptionCosts) {
  M68kCore::initialise();
  EXPECT_EQ(exception_cycles[0], 40);
}

}  // namespace
}  // namespace cpu68k
