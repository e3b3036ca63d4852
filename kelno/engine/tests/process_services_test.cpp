// Process services: the program folder of a path, white-space helpers, the version texts
// and the debug statistics printout.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "kelno/engine/debug_log.h"
#include "kelno/engine/debug_stats.h"
#include "kelno/engine/process_texts.h"
#include "kelno/engine/version_text.h"

namespace kelno {
namespace {

#if defined(_WIN32)
// Checks small process helpers: the folder of a program path, white-space and number text, the
// version texts, the debug statistics and the console log. The statistics and the console streams
// are shared by the whole process, so the tests that change them clear the slots or put the old
// buffers back. The log test that copies traffic depends on its order: redirect the console, start
// the log, write and read, stop the log, then undo the redirection.
constexpr const char* sep = "\\";
#else
constexpr const char* sep = "/";
#endif

TEST(ProgramDirectory, KeepsTheFolderWithItsSeparator) {
    const std::string cwd = working_directory();
    ASSERT_FALSE(cwd.empty());
    // A bare file name has no folder of its own, so the working directory stands in, with the
    // separator added.
    EXPECT_EQ(program_directory("engine.exe"), cwd + sep);
    // A full path is cut after its last separator, and both kinds of slash count on both systems.
    EXPECT_EQ(program_directory("C:\\chess\\engine.exe"), "C:\\chess\\");
    EXPECT_EQ(program_directory("/opt/kelno/kelno"), "/opt/kelno/");
#if defined(_WIN32)
    // Only a leading dot with this system's own separator is replaced by the working directory;
    // with the other slash the dot stays.
    EXPECT_EQ(program_directory(".\\engine.exe"), cwd + "\\");
    EXPECT_EQ(program_directory("./engine"), "./");
#else
    EXPECT_EQ(program_directory("./engine"), cwd + "/");
    EXPECT_EQ(program_directory(".\\engine.exe"), ".\\");  // not this system's separator
#endif
}

TEST(TextHelpers, WhiteSpace) {
    EXPECT_TRUE(is_all_whitespace(""));
    EXPECT_TRUE(is_all_whitespace(" \t\r\n\v\f"));
    EXPECT_FALSE(is_all_whitespace("  x "));
    std::string text = " a\tb\nc \r";
    remove_whitespace(text);
    EXPECT_EQ(text, "abc");
    // The number is above 4294967295, so a 32-bit result would fail here.
    EXPECT_EQ(text_to_size("12345678901"), 12345678901u);
    EXPECT_THROW(text_to_size("x1"), std::invalid_argument);
    // A missing file gives no value, which callers can tell from a file without content.
    EXPECT_FALSE(read_file_text("/this/file/does/not/exist").has_value());
}

TEST(VersionText, NamesTheEngine) {
    EXPECT_EQ(engine_version_text(), "Kelno 18");
    // With position 0, rfind can match only at the very start, so this tests a prefix and leaves
    // the rest of the text open.
    EXPECT_EQ(engine_info_text(true).rfind("Kelno 18\nid author ", 0), 0u);
    EXPECT_EQ(engine_info_text(false).rfind("Kelno 18 by ", 0), 0u);
    const std::string build = compiler_info_text();
    EXPECT_EQ(build.rfind("\nCompiled by                : ", 0), 0u);
    EXPECT_NE(build.find("\nCompilation architecture   : "), std::string::npos);
    EXPECT_NE(build.find("\nCompilation settings       : 64bit"), std::string::npos);
    EXPECT_NE(build.find("\nCompiler __VERSION__ macro : "), std::string::npos);
    EXPECT_EQ(build.back(), '\n');
}

class CerrCapture {
  public:
    CerrCapture() : old_(std::cerr.rdbuf(text_.rdbuf())) {}
    ~CerrCapture() { std::cerr.rdbuf(old_); }
    std::string text() const { return text_.str(); }

  private:
    // Has to be declared before old_, whose initialiser already uses this buffer.
    std::ostringstream text_;
    std::streambuf* old_;
};

TEST(DebugStats, PrintsOnlyRecordedSlots) {
    // The slots outlive a single test, so earlier records in the same process would otherwise show
    // up in the printout.
    debug_stats_clear();
    {
        CerrCapture capture;
        debug_stats_print();
        EXPECT_EQ(capture.text(), "");
    }
    // One true out of two calls on slot 3 gives the rate of 50 expected below.
    debug_hit(true, 3);
    debug_hit(false, 3);
    debug_extremes(-5, 31);
    debug_extremes(7, 31);
    // 31 was accepted above and 32 throws: the slot number is checked, and the failed call adds no
    // line to the printout.
    EXPECT_THROW(debug_mean(1, 32), std::out_of_range);
    {
        CerrCapture capture;
        debug_stats_print();
        EXPECT_EQ(capture.text(),
                  "Hit #3: Total 2 Hits 1 Hit Rate (%) 50\nExtremity #31: Total 2 Min -5 Max 7\n");
    }
    debug_stats_clear();
}

TEST(DebugLog, CopiesConsoleTrafficWithDirectionPrefixes) {
    const std::string path = ::testing::TempDir() + "kelno_debug_log_test.txt";
    std::streambuf* console_out = std::cout.rdbuf();
    std::ostringstream shown;
    std::cout.rdbuf(shown.rdbuf());  // the log captures this as the console's buffer
    std::istringstream typed("uci\nisready\n");
    // Input is replaced before the log starts as well, so the log wraps this stream and not the
    // real console.
    std::streambuf* console_in = std::cin.rdbuf(typed.rdbuf());

    start_debug_log(path);
    std::cout << "hello" << std::endl;
    std::string line;
    // Only the first line is read. "isready" stays unread and is absent from the expected log,
    // because input is logged as it is consumed.
    std::getline(std::cin, line);
    EXPECT_EQ(line, "uci");
    std::cout << "uciok" << std::endl;
    start_debug_log("");  // stops the log: the console gets its buffers back
    std::cout << "after" << std::endl;

    // The real buffers return before the checks: a failing ASSERT leaves the function, and the
    // streams would then point into destroyed locals.
    std::cout.rdbuf(console_out);
    std::cin.rdbuf(console_in);
    EXPECT_EQ(shown.str(), "hello\nuciok\nafter\n");
    const auto logged = read_file_text(path);
    ASSERT_TRUE(logged.has_value());
    std::string text = *logged;
    std::erase(text, '\r');  // a text-mode file on Windows
    EXPECT_EQ(text, "<< hello\n>> uci\n<< uciok\n");
    std::remove(path.c_str());
}

}  // namespace
}  // namespace kelno

namespace kelno {
namespace {

TEST(DebugLog, AFileThatCannotBeOpenedIsAnswered) {
    // A failure to open comes back as a message; nothing is thrown.
    const auto message = start_debug_log("/no/such/folder/kelno.log");
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(*message, "Unable to open debug log file /no/such/folder/kelno.log");
    std::cout << "";  // the console still works
    EXPECT_FALSE(start_debug_log("").has_value());
}

}  // namespace
}  // namespace kelno
