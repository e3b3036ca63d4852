// The crash line and the unit's crash filter.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "toolkit/crash_line.h"
#include "toolkit/tests/unit_fixture.h"

namespace {

// Checks the crash line's text and what the unit leaves in its journal when it crashes or its game
// record is full. The line tests need no real fault: crash_of builds a CrashInfo by hand, with the
// access kind and the data address as its first two information words, and format_crash_line turns
// it into text. The unit tests first call start with a journal file, act on the unit, then read
// that journal back through journal_texts.
platform::CrashInfo crash_of(std::uint32_t code, std::uintptr_t address, std::uint32_t parameters,
                             std::uintptr_t kind, std::uintptr_t data) {
    platform::CrashInfo crash;
    crash.code = code;
    crash.address = reinterpret_cast<const void*>(address);
    crash.number_parameters = parameters;
    crash.information[0] = kind;
    crash.information[1] = data;
    return crash;
}

struct LineCase {
    const char* name;
    platform::CrashInfo crash;
    const char* line;
};

class CrashLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(CrashLine, NamesCodeAddressesAndAccess) {
    char line[toolkit::journal_line_room];
    // A fixed load address keeps the whole expected line constant; it is the "exe charge en" value
    // of each case.
    const void* load = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(0x140000000ULL));
    std::size_t length = toolkit::format_crash_line(line, sizeof line, GetParam().crash, load);
    EXPECT_STREQ(line, GetParam().line);
    // The returned length leaves out the closing zero byte.
    EXPECT_EQ(length, std::string(line).size());
}

// Kind 0 reads as "lecture", while 1 and 8 both read as "ecriture". With fewer than two parameters
// the information words are not used: the last case passes 0x99, yet its line shows "?" and a zero
// address.
const LineCase line_cases[] = {
    {"WriteAccess", crash_of(0xC0000005u, 0x140001234u, 2, 1, 0x10),
     "PLANTAGE Windows : code C0000005 a 0000000140001234 (exe charge en 0000000140000000) ; "
     "acces ecriture 0000000000000010 | -"},
    {"ReadAccess", crash_of(0xC0000005u, 0x140001234u, 2, 0, 0xDEADBEEF),
     "PLANTAGE Windows : code C0000005 a 0000000140001234 (exe charge en 0000000140000000) ; "
     "acces lecture 00000000DEADBEEF | -"},
    {"ExecuteAccessCountsAsWrite", crash_of(0xC0000005u, 0x10u, 2, 8, 0x10),
     "PLANTAGE Windows : code C0000005 a 0000000000000010 (exe charge en 0000000140000000) ; "
     "acces ecriture 0000000000000010 | -"},
    {"NoParameters", crash_of(0xC0000094u, 0x140005678u, 0, 0, 0),
     "PLANTAGE Windows : code C0000094 a 0000000140005678 (exe charge en 0000000140000000) ; "
     "acces ? 0000000000000000 | -"},
    {"OneParameterIsNotEnough", crash_of(0xC00000FDu, 0x1u, 1, 1, 0x99),
     "PLANTAGE Windows : code C00000FD a 0000000000000001 (exe charge en 0000000140000000) ; "
     "acces ? 0000000000000000 | -"},
};

INSTANTIATE_TEST_SUITE_P(Crash, CrashLine, ::testing::ValuesIn(line_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A room of 32 holds 31 characters and the closing zero: the 9 of "07:05:09 " leave 22 for the
// text, which therefore stops inside "code".
TEST(CrashLine, TimeStampComesFirstAndSmallRoomCuts) {
    char line[32];
    int time_of_day[3] = {7, 5, 9};
    std::size_t length = toolkit::format_crash_line(line, sizeof line, crash_of(0xC0000005u, 0, 0, 0, 0),
                                                    nullptr, time_of_day);
    EXPECT_EQ(length, 31u);
    EXPECT_STREQ(line, "07:05:09 PLANTAGE Windows : cod");
}

class CrashFilterDeathTest : public UnitFixture {};

[[gnu::noinline]] void write_to(volatile int* address) { *address = 1; }
// The pointer itself is volatile too, so its value is loaded at run time and the compiler cannot
// treat the store as one to a known bad address.
volatile int* volatile bad_address = reinterpret_cast<volatile int*>(static_cast<std::uintptr_t>(0x48));

// A real crash on the unit's main thread: the filter journals the line, then the process
// ends as the system ends a crashed process.
TEST_F(CrashFilterDeathTest, JournalsTheCrashAndTheProcessEnds) {
    // In this style the child process runs the test again from its beginning, so start is called
    // in the child as well as in the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    start("crash_filter_journal.txt", false);
    EXPECT_DEATH(
        {
            unit->install_crash_filter();
            write_to(bad_address);
        },
        "");
    // Read in the parent, once the child that installed the filter and crashed has ended.
    std::vector<std::string> texts = journal_texts();
    ASSERT_EQ(texts.size(), 1u);
#if defined(_WIN32) || (defined(__linux__) && defined(__x86_64__))
    // The crash and load addresses depend on the build and the run, so only 0x48, the address
    // written to, is given in digits.
    EXPECT_TRUE(text_shape::matches(texts[0],
                                    "PLANTAGE Windows : code C0000005 a XXXXXXXXXXXXXXXX "
                                    "(exe charge en XXXXXXXXXXXXXXXX) ; "
                                    "acces ecriture 0000000000000048 | -"))
        << texts[0];
#else
    EXPECT_EQ(texts[0].rfind("PLANTAGE Windows : code C0000005 a ", 0), 0u) << texts[0];
#endif
}

class UnitGameRecord : public UnitFixture {};

TEST_F(UnitGameRecord, FullRecordIsJournalled) {
    start("unit_record_journal.txt", false);
    toolkit::RulesBoard start_board;
    toolkit::rules_init(&start_board);
    toolkit::game_record_reset(&unit->record, &start_board);
    // Setting the count by hand fills the record without playing 1200 moves.
    unit->record.count = toolkit::game_record_room;
    // Squares count as rank * 8 + file from a1: 6 is g1 and 21 = 2 * 8 + 5 is f3, hence "g1f3" in
    // the journal.
    toolkit::RulesMove move{6, 21, 0};
    EXPECT_EQ(unit->game_record_move(&move), 0);
    EXPECT_EQ(journal_texts(),
              (std::vector<std::string>{"partie pleine (1200 coups) : coup g1f3 non enregistre"}));
}

}  // namespace
