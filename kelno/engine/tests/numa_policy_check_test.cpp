// Processor lists of the NumaPolicy option that would end the process when bound.
#include <gtest/gtest.h>

#include "kelno/engine/numa_policy_check.h"

namespace kelno {
namespace {

TEST(NumaPolicyCheck, RefusesListsThatCannotBeBound) {
    const std::set<std::uint64_t> sixteen = [] {
        std::set<std::uint64_t> s;
        for (std::uint64_t c = 0; c < 16; ++c) s.insert(c);
        return s;
    }();
    struct Case {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {"0-7:8-15", true},
        {"0-3,8:4-7", true},
        {"5", true},
        {"0-3,x:4", true},  // x is ignored
        {"0,0", false},
        {"0-4:3-8", false},
        {"abc", false},
        {"", false},
        {"0-16", false},
        {"99", false},
        {"0-18446744073709551615", false},
        // Read as the configuration reads them: white space before a number, and a number
        // ended by other characters, name that processor again.
        {" 5, 7x", true},
        {"0,0x", false},
        {"0, 0", false},
        {"0-3, 2", false},
        {"1:1x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!numa_policy_problem(c.text, sixteen).has_value(), c.accepted) << c.text;
    EXPECT_EQ(*numa_policy_problem("2,2", sixteen), "processor 2 is named twice");
    EXPECT_EQ(*numa_policy_problem("0-3, 2", sixteen), "processor 2 is named twice");
    EXPECT_EQ(*numa_policy_problem("14-40", sixteen), "processor 16 is not present");
}

}  // namespace
}  // namespace kelno
