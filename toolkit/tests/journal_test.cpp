// Program folder, journal path and journal lines.
#include "toolkit/journal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/process.h"
#include "platform/threads.h"
#include "platform/tests/scratch_file.h"
#include "toolkit/tests/text_shape.h"

namespace {

// A row pairs a program path with the folder expected from it. For "D:\\e\\x.exe" the last
// separator and the file name go and the remaining backslash becomes a forward slash, which leaves
// "D:/e".
struct FolderCase {
    const char* executable;
    const char* folder;
};

class ProgramFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ProgramFolder, IsThePathUpToItsLastSeparator) {
    char folder[toolkit::program_folder_room];
    toolkit::program_folder_from_path(GetParam().executable, folder);
    EXPECT_STREQ(folder, GetParam().folder);
}

// Either kind of slash may be the last separator. A bare file name gives ".", so the result can
// still be used as a folder, and a program at the root of a drive gives "D:" with no slash after
// it.
const FolderCase folder_cases[] = {
    {"D:\\e\\x.exe", "D:/e"},
    {"/usr/local/bin/brisel", "/usr/local/bin"},
    {"C:\\Program Files/Brisel\\brisel.exe", "C:/Program Files/Brisel"},
    {"brisel.exe", "."},
    {"D:\\x.exe", "D:"},
};

INSTANTIATE_TEST_SUITE_P(Journal, ProgramFolder, ::testing::ValuesIn(folder_cases));

TEST(ProgramFolder, OverlongPathStaysWithinTheRoom) {
    std::string path(3000, 'd');
    path.insert(0, 1, '/');
    path.append("/x");
    char folder[toolkit::program_folder_room];
    // The fill leaves no zero byte in the buffer, so a terminator that strlen finds inside it must
    // have been written by the call.
    std::memset(folder, 0x5A, sizeof folder);
    toolkit::program_folder_from_path(path.c_str(), folder);
    EXPECT_LT(std::strlen(folder), sizeof folder);
}

TEST(ProgramFolder, OfThisBinaryHoldsIt) {
    char folder[toolkit::program_folder_room];
    toolkit::find_program_folder(folder);
    char exe[1100];
    platform::executable_path(exe, sizeof exe);
    std::string exe_text(exe);
    // The folder comes back with forward slashes, so the program path must be brought to the same
    // form before the two are compared.
    for (char& c : exe_text)
        if (c == '\\') c = '/';
    // A search from position 0 backwards can match only at the start, so 0 means "is a prefix".
    // The added slash makes the match end at a whole folder name: "D:/e" must not pass for
    // "D:/ex/x.exe".
    EXPECT_EQ(exe_text.rfind(std::string(folder) + "/", 0), 0u) << folder;
}

struct PidCase {
    const char* pattern;
    const char* path;
};

class PidInPath : public ::testing::TestWithParam<PidCase> {};

TEST_P(PidInPath, ReplacesOnlyTheFirstMarker) {
    char path[toolkit::journal_path_room];
    toolkit::journal_path_expand_pid(GetParam().pattern, 4242, path);
    EXPECT_STREQ(path, GetParam().path);
}

// A second "%p" stays as it is, and a pattern without a marker is copied unchanged.
const PidCase pid_cases[] = {
    {"D:/j/m_%p.txt", "D:/j/m_4242.txt"},
    {"D:/j/m_%p_%p.txt", "D:/j/m_4242_%p.txt"},
    {"D:/e/journaux/journal_%p.txt", "D:/e/journaux/journal_4242.txt"},
    {"D:/j/fixe.txt", "D:/j/fixe.txt"},
    {"%p", "4242"},
};

INSTANTIATE_TEST_SUITE_P(Journal, PidInPath, ::testing::ValuesIn(pid_cases));

// The full expansion would take 1090 + 9 + 4 = 1103 characters. The result must fill the room up
// to its last byte, which is left for the terminator, so the cut falls in the text after the
// process id.
TEST(PidInPath, LongPatternIsCutToTheRoom) {
    std::string pattern = std::string(1090, 'j') + "%p.txt";
    char path[toolkit::journal_path_room];
    toolkit::journal_path_expand_pid(pattern.c_str(), 123456789, path);
    EXPECT_EQ(std::strlen(path), static_cast<std::size_t>(toolkit::journal_path_room - 1));
}

class JournalPath : public ::testing::Test {
  protected:
    // Runs after a failed assertion too, so a broken test leaves no folder behind for the next
    // one.
    void TearDown() override { scratch::remove(folder); }
    std::string folder = scratch::path("journal_path");
};

TEST_F(JournalPath, SetVariableGivesItsValueWithTheProcessId) {
    // Environment variables belong to the process and outlive the test. Each test of this fixture
    // therefore has a variable name of its own, and the default case needs a name that no test
    // here sets.
    platform::env_set("BRISEL_TEST_JOURNAL_SET", "D:/j/m_%p.txt");
    toolkit::Journal journal;
    journal.form_path("BRISEL_TEST_JOURNAL_SET", "D:/e");
    EXPECT_EQ(std::string(journal.journal_path), "D:/j/m_" + std::to_string(platform::process_id()) + ".txt");
}

TEST_F(JournalPath, UnsetVariableGivesTheDefaultFileAndCreatesItsFolder) {
    scratch::remove(folder);
    platform::make_folder(folder.c_str());
    toolkit::Journal journal;
    journal.form_path("BRISEL_TEST_JOURNAL_NEVER_SET", folder.c_str());
    EXPECT_EQ(std::string(journal.journal_path),
              folder + "/journaux/journal_" + std::to_string(platform::process_id()) + ".txt");
    // Checked before the first write, which shows that form_path itself makes the "journaux"
    // folder; the base folder was made by the test.
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/journaux"));
    journal.journal_write("demarrage");
    EXPECT_EQ(scratch::lines_of(journal.journal_path).size(), 1u);
}

// A variable set to nothing turns the journal off, while an unset one selects the default file.
// The folder must still be empty after the write: neither "journaux" nor a file may appear in it.
TEST_F(JournalPath, EmptyVariableMeansNoJournalAndNoFileTouched) {
    scratch::remove(folder);
    platform::make_folder(folder.c_str());
    platform::env_set("BRISEL_TEST_JOURNAL_EMPTY", "");
    toolkit::Journal journal;
    journal.form_path("BRISEL_TEST_JOURNAL_EMPTY", folder.c_str());
    EXPECT_STREQ(journal.journal_path, "");
    journal.journal_write("rien");
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// The value has no marker, so its 3000 characters are cut as they stand: the start is kept and the
// path is still used instead of falling back to the default.
TEST_F(JournalPath, OverlongVariableIsCutTo1099Characters) {
    std::string value(3000, 'v');
    platform::env_set("BRISEL_TEST_JOURNAL_LONG", value.c_str());
    toolkit::Journal journal;
    journal.form_path("BRISEL_TEST_JOURNAL_LONG", ".");
    EXPECT_EQ(std::strlen(journal.journal_path), 1099u);
}

class JournalLines : public ::testing::Test {
  protected:
    void SetUp() override {
        // Lines are appended, so a file left by an earlier run would upset the line counts the
        // tests rely on.
        scratch::remove(file);
        journal.set_path(file.c_str());
    }
    void TearDown() override { scratch::remove(file); }
    std::string file = scratch::path("journal_lines.txt");
    toolkit::Journal journal;
};

TEST_F(JournalLines, BeginWithTheLocalTimeAndAreAppended) {
    journal.journal_write("< %s", "uci");
    journal.journal_write("Vitesse : %s", "x10");
    std::vector<std::string> lines = scratch::lines_of(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(text_shape::has_time_stamp(lines[0])) << lines[0];
    // The time stamp takes the first eight characters, so the text from index 8 on is one space
    // and then the formatted message.
    EXPECT_EQ(lines[0].substr(8), " < uci");
    EXPECT_EQ(lines[1].substr(8), " Vitesse : x10");
}

TEST_F(JournalLines, LongTextIsCutSoTheLineHolds2046Characters) {
    std::string text(5000, 't');
    journal.journal_write("%s", text.c_str());
    std::vector<std::string> lines = scratch::lines_of(file);
    ASSERT_EQ(lines.size(), 1u);
    // The limit covers the whole line: 8 characters of time, 1 space and 2037 of the 5000 letters
    // make 2046.
    EXPECT_EQ(lines[0].size(), 2046u);
}

// Shared by the cases below because collect_report ignores its context pointer. It has no lock:
// the test clears it before the writer thread starts and reads it after the join.
std::vector<std::string> reports;
void collect_report(void*, const char* line) { reports.emplace_back(line); }

// A journal that cannot be written loses its lines, never waits, and says so once through
// its failure report; it goes on with the next path it is given.
TEST_F(JournalLines, UnwritablePathLosesTheLinesAndSaysItOnce) {
    const std::string fifo = file + ".fifo";
    struct Case {
        std::string path;
        const char* what;
    };
    // The first path lies in a folder that does not exist and the second is itself a folder, so
    // neither can be opened as a file to append to.
    std::vector<Case> cases = {{file + ".d/no/such/folder.txt", "a missing folder"},
                               {std::filesystem::temp_directory_path().string(), "a folder"}};
#ifndef _WIN32
    // mkfifo fails when the name already exists, so a leftover must go first.
    scratch::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // On POSIX systems a plain open for writing on a FIFO blocks until some reader opens it, so
    // this case tells a journal that waits from one that gives up at once.
    cases.push_back({fifo, "a FIFO without a reader"});
#endif
    for (const Case& c : cases) {
        toolkit::Journal unwritable;
        unwritable.set_failure_report(collect_report, nullptr);
        unwritable.set_path(c.path.c_str());
        reports.clear();
        // On a thread of its own, so that an open that waits shows as a failure here.
        std::atomic<bool> done{false};
        std::thread writer([&] {
            unwritable.journal_write("perdu");
            unwritable.journal_write("perdu encore");
            done = true;
        });
        // Polls for at most 600 x 100 ms, one minute, and stops as soon as the writer is done.
        for (int i = 0; i < 600 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
#ifndef _WIN32
        // Releases a writer blocked on the FIFO, so that the test ends either way.
        if (!done) ::close(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
#endif
        // The join must come before the thread object is destroyed, since destroying a joinable
        // std::thread ends the program. It also makes the reports complete before they are read.
        writer.join();
        EXPECT_TRUE(done.load()) << c.what;
        // Two lines were lost but one report is expected; comparing whole vectors checks the
        // number and the text together.
        EXPECT_EQ(reports, std::vector<std::string>{"info string journal impossible a ouvrir : " + c.path})
            << c.what;
    }
    // Unlike form_path with its default folder, set_path and the writes after it leave a missing
    // folder missing.
    EXPECT_FALSE(std::ifstream(cases[0].path).good()) << "no folder is made for the journal";
    scratch::remove(fifo);
    // The journal goes on with the next path, and the lost line is not kept for it.
    journal.set_failure_report(collect_report, nullptr);
    journal.set_path(cases[0].path.c_str());
    journal.journal_write("perdu");
    journal.set_path(file.c_str());
    journal.journal_write("retrouve");
    const std::vector<std::string> lines = scratch::lines_of(file);
    // One line means that "perdu" was dropped when it failed, not held back and written once a
    // usable path arrived.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(8), " retrouve");
}

// thread_start passes a single pointer, so this bundles what a writer needs. Both writers point to
// the same journal.
struct Writer {
    toolkit::Journal* journal;
    char letter;
};

unsigned write_long_lines(void* argument) {
    auto* writer = static_cast<Writer*>(argument);
    // With the stamp and space, 2000 letters make a line of 2009 characters, below the 2046 limit,
    // so no line is cut.
    std::string text(2000, writer->letter);
    for (int i = 0; i < 400; ++i) writer->journal->journal_write("%s", text.c_str());
    return 0;
}

// The main thread and the reader thread of one unit both journal; their lines never mix.
TEST_F(JournalLines, OfTwoThreadsNeverMixWithinALine) {
    // The threads hold pointers to these locals, so both must be joined before the test returns.
    Writer a{&journal, 'a'}, b{&journal, 'b'};
    platform::ThreadHandle ta = platform::thread_start(write_long_lines, &a);
    platform::ThreadHandle tb = platform::thread_start(write_long_lines, &b);
    platform::thread_join(ta);
    platform::thread_join(tb);
    std::vector<std::string> lines = scratch::lines_of(file);
    // Two writers of 400 lines each: a smaller number would mean lost lines, a larger one split
    // lines.
    ASSERT_EQ(lines.size(), 800u);
    for (const std::string& line : lines) {
        ASSERT_EQ(line.size(), 2009u);
        std::string text = line.substr(9);
        // The text after the stamp must repeat its first letter to the end; a single 'b' among the
        // 'a's fails.
        ASSERT_EQ(text.find_first_not_of(text[0]), std::string::npos);
    }
}

}  // namespace
