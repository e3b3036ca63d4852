// "setoption" text and the option declarations.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "kelno/engine/option_text.h"

namespace kelno {
namespace {

// Feeds setoption text through apply_setoption_text into an OptionsMap and checks the stored
// values, the actions run and the text printed. OptionTextTest builds fresh string, spin, button,
// check and combo options for each test; their actions count their runs, and a listener collects
// the messages the actions return. CoutCapture takes over std::cout for its lifetime, for output
// that goes straight to the console.
class CoutCapture {
  public:
    CoutCapture() : old_(std::cout.rdbuf(text_.rdbuf())) {}
    // Without this std::cout would go on writing to the buffer of the destroyed text_.
    ~CoutCapture() { std::cout.rdbuf(old_); }
    std::string text() const { return text_.str(); }

  private:
    // Must stay above old_: members are initialised in declaration order, and the initialiser of
    // old_ already installs this stream's buffer.
    std::ostringstream text_;
    std::streambuf* old_;
};

class OptionTextTest : public ::testing::Test {
  protected:
    OptionTextTest() {
        options.add_option("Debug Log File", Option(""));
        // The actions and the listener capture this, so they are valid only while the fixture
        // lives; options is a member of it and goes with it.
        options.add_option("Threads", Option(1, 1, 8, [this](const Option& o) -> std::optional<std::string> {
                               ++threads_actions;
                               return "Using " + o.as_text() + " threads";
                           }));
        options.add_option("Hash", Option(16, 1, 33554432));
        options.add_option("Clear Hash",
                           Option(OptionAction([this](const Option&) -> std::optional<std::string> {
                               ++clears;
                               return std::nullopt;
                           })));
        options.add_option("Ponder", Option(false));
        // The first text is what the declaration prints after "default", so it holds the default
        // and the list of choices together.
        options.add_option("Style", Option("Solid var Solid var Risky", "Solid", {}));
        options.set_message_listener([this](const std::optional<std::string>& m) {
            if (m) messages.push_back(*m);
        });
    }
    void set(const std::string& command) { apply_setoption_text(options, command); }
    std::string value(const char* name) const { return options.lookup(name).as_text(); }

    OptionsMap options;
    int threads_actions = 0;
    int clears = 0;
    std::vector<std::string> messages;
};

TEST_F(OptionTextTest, NamesAndValuesAreReadAsWords) {
    set("name hash value 32");
    EXPECT_EQ(options.lookup("Hash").as_int(), 32);
    set("name Debug Log File value a.log");
    EXPECT_EQ(value("Debug Log File"), "a.log");
    set("foo Hash value 64");  // the first word is dropped whatever it is
    EXPECT_EQ(value("Hash"), "64");
    set("name Hash");  // no value: refused
    EXPECT_EQ(value("Hash"), "64");
    set("name Debug   Log   File value   two    words  ");
    // Name and value are put together from words with one space between them, so runs of spaces
    // shrink and trailing ones vanish.
    EXPECT_EQ(value("Debug Log File"), "two words");
    set("name Debug Log File value <empty>");
    EXPECT_EQ(value("Debug Log File"), "");
}

TEST_F(OptionTextTest, RefusedValuesRunNoAction) {
    set("name Threads value 0");
    // 0 is below the minimum of 1, so the action must not run; 8 is the maximum and still allowed.
    EXPECT_EQ(threads_actions, 0);
    set("name Threads value 8");
    EXPECT_EQ(threads_actions, 1);
    // Comparing the whole list also shows that the refused 0 sent no message.
    EXPECT_EQ(messages, std::vector<std::string>{"Using 8 threads"});
    set("name Ponder value TRUE");
    // Check values are case-sensitive, unlike option names: "TRUE" is refused and the default
    // stays.
    EXPECT_EQ(options.lookup("Ponder").as_int(), 0);
    set("name Ponder value true");
    EXPECT_EQ(options.lookup("Ponder").as_int(), 1);
    set("name Clear Hash");
    set("name Clear Hash value anything");
    // A button runs its action with or without a value, so two commands give two clears.
    EXPECT_EQ(clears, 2);
    set("name Style value risky");
    // A combo choice matches without regard to case and is stored as typed.
    EXPECT_EQ(value("Style"), "risky");
    set("name Style value var");
    // "var" only separates the choices in the list and is not itself one, so the earlier value
    // stays.
    EXPECT_EQ(value("Style"), "risky");
    // Text that is no number throws out to the caller, where an out-of-range number is refused
    // quietly; the stored value survives.
    EXPECT_THROW(set("name Hash value abc"), std::invalid_argument);
    EXPECT_EQ(value("Hash"), "16");
}

TEST_F(OptionTextTest, UnknownNamePrintsOneLine) {
    CoutCapture capture;
    set("name Value Of Nothing value 3");
    // The name ends at the lower-case word "value"; the capitalised "Value" remains part of it.
    EXPECT_EQ(capture.text(), "No such option: Value Of Nothing\n");
}

TEST_F(OptionTextTest, DeclarationsInInsertionOrder) {
    std::ostringstream out;
    write_declarations(options, out);
    EXPECT_EQ(out.str(),
              "\noption name Debug Log File type string default <empty>"
              "\noption name Threads type spin default 1 min 1 max 8"
              "\noption name Hash type spin default 16 min 1 max 33554432"
              "\noption name Clear Hash type button"
              "\noption name Ponder type check default false"
              "\noption name Style type combo default Solid var Solid var Risky");
}

}  // namespace
}  // namespace kelno
