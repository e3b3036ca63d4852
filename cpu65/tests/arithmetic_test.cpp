#include <gtest/gtest.h>

#include "cpu65/arithmetic.h"

TEST(Arithmetic, Placeholder) { SUCCEED(); }
