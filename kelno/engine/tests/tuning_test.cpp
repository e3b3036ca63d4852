// The tuning registry: options for tunable parameters and their printed lines.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "kelno/engine/option_text.h"
#include "kelno/engine/tuning.h"

namespace kelno {
namespace {

// Routes std::cout into printed and points the global tuning_options at the fixture's own map. The
// registry and the tuned values are globals shared by the tests, so they are cleared both before
// and after each one.
class TuningTest : public ::testing::Test {
  protected:
    void SetUp() override {
        old_ = std::cout.rdbuf(printed.rdbuf());
        tuning_options = &options;
        tuned_values().clear();
        tuning_registry().clear();
        update_on_last_only = false;
    }
    void TearDown() override {
        // The buffer of printed dies with the fixture, so std::cout must get its old one back
        // first.
        std::cout.rdbuf(old_);
        tuning_options = nullptr;
        last_tuning_option = nullptr;
        tuning_registry().clear();
        tuned_values().clear();
        update_on_last_only = false;
    }
    std::ostringstream printed;
    OptionsMap options;
    std::streambuf* old_ = nullptr;
};

TEST_F(TuningTest, ParameterBecomesASpinOptionWithItsLine) {
    add_tuning_option(options, "p", 100, ValueRange{{}, {0, 200}});
    // The fifth field is a twentieth of the range: (200 - 0) / 20 = 10, and 3 / 20 = 0.15 for r
    // below.
    EXPECT_EQ(printed.str(), "p,100,0,200,10,0.0020\n");
    EXPECT_EQ(options.lookup("p").max(), 200);
    add_tuning_option(options, "q", 5, ValueRange{{}, {3, 3}});  // equal bounds: nothing
    EXPECT_FALSE(options.has_option("q"));
    add_tuning_option(options, "r", 7, ValueRange{{}, {0, 3}});
    EXPECT_EQ(printed.str(), "p,100,0,200,10,0.0020\nr,7,0,3,0.15,0.0020\n");
}

TEST_F(TuningTest, TunedValueReplacesTheDefault) {
    tuned_values()["p"] = 150;
    add_tuning_option(options, "p", 100,
                      ValueRange{[](int v) {
                                     return std::pair<int, int>{v - 50, v + 50};
                                 },
                                 {}});
    // The range function gets the tuned 150, not the default 100, hence the bounds 100 and 200 and
    // the step 100 / 20 = 5.
    EXPECT_EQ(printed.str(), "p,150,100,200,5,0.0020\n");
    EXPECT_EQ(options.lookup("p").as_int(), 150);
}

TEST_F(TuningTest, OptionChangesAreReadBack) {
    int a = 10, b = 20;
    tuning_registry().push_back(std::make_unique<TunableInt>("a", &a, ValueRange{{}, {0, 100}}));
    tuning_registry().push_back(std::make_unique<TunableInt>("b", &b, ValueRange{{}, {0, 100}}));
    for (auto& entry : tuning_registry()) entry->register_option();
    apply_setoption_text(options, "name a value 33");
    EXPECT_EQ(a, 33);
    // With this flag set, a change to a alone is not read back. The change to b, registered last,
    // reads both options, so the 44 already held for a arrives together with the 55.
    update_on_last_only = true;
    apply_setoption_text(options, "name a value 44");  // not the last option added
    EXPECT_EQ(a, 33);
    apply_setoption_text(options, "name b value 55");
    EXPECT_EQ(a, 44);
    EXPECT_EQ(b, 55);
}

TEST(TuningNames, CommasInsideParenthesesDoNotSplit) {
    std::string names = "a(1, 2),b";
    // The first comma sits inside an open parenthesis, so the next piece is joined on, without the
    // comma and the space. Passing true also takes the name off the string; false leaves the
    // string whole.
    EXPECT_EQ(next_tuning_name(names, true), "a(12)");
    EXPECT_EQ(names, "b");
    EXPECT_EQ(next_tuning_name(names, true), "b");
    EXPECT_EQ(names, "");
    std::string kept = "x, y";
    EXPECT_EQ(next_tuning_name(kept, false), "x");
    EXPECT_EQ(kept, "x, y");
    std::string unbalanced = "f(1";
    EXPECT_EQ(next_tuning_name(unbalanced, false), "f(1");  // returned rather than looked for forever
}

}  // namespace
}  // namespace kelno
