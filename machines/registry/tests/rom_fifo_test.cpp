// A FIFO named where a unit expects a ROM file (or the Varlo65 C its module) is refused at
// once: the unit's power-on never waits for a writer at the FIFO's other end, it says the
// file cannot be read (the module: that it plays without a book) and goes on answering,
// "readyok" and "quit" included. Each row needs its machine's image built in: without one,
// no file is opened at all.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "machines/common/testing/uci_session.h"
#include "machines/common/unit_interface.h"
#include "platform/process.h"

namespace brisel::machines {
namespace {

struct Row {
    const char* folder;
    const char* journal_variable;
    const char* variable;  // set to the FIFO's path
    std::vector<std::string> cleared;
    const char* refusal;  // the line that answers the FIFO
    bool path_follows;    // the refusal ends with the FIFO's path
};

const Row kRows[] = {
    {"mm4", "MM4_JOURNAL", "MM4_ROM", {"MM4_VITESSE"}, "info string ROM illisible : ", true},
    {"fortea", "FA_JOURNAL", "FA_ROM", {"FA_VITESSE"}, "info string ROM illisible : ", true},
    {"parex", "PAREX_JOURNAL", "PAREX_ROM", {}, "info string ROM illisible : ", true},
    {"varlo65", "VARLO_JOURNAL", "VARLO_ROM", {"VARLO_VITESSE", "VARLO_MODULE"}, "info string ROM illisible : ",
     true},
    {"varlo65", "VARLO_JOURNAL", "VARLO_MODULE", {"VARLO_VITESSE", "VARLO_ROM"},
     "info string module hg440.bin absent : Varlo joue sans livre d'ouvertures", false},
};

constexpr double kWait = 60;  // seconds; a power-on on a loaded machine included

#ifndef _WIN32
// A FIFO of the test's own. release() opens its other end for a moment, without waiting:
// a reader held in its open (the fault this test guards) then sees an empty file, so that a
// failing row ends instead of holding the whole test.
class Fifo {
  public:
    explicit Fifo(const std::string& name)
        : path_(::testing::TempDir() + name + "_" + std::to_string(platform::process_id()) + ".fifo") {
        std::remove(path_.c_str());
        made_ = mkfifo(path_.c_str(), 0600) == 0;
    }
    ~Fifo() { std::remove(path_.c_str()); }
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;
    bool made() const { return made_; }
    const std::string& path() const { return path_; }
    void release() const {
        const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
    }

  private:
    std::string path_;
    bool made_ = false;
};
#endif

TEST(RomFiles, AFifoIsRefusedWithoutWaiting) {
#ifdef _WIN32
    GTEST_SKIP() << "no FIFO on Windows";
#else
    int ran = 0;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.variable);
        const UnitInterface* unit = find_unit(row.folder);
        if (unit == nullptr || !unit->firmware_present()) {
            std::printf("%s: the machine's image is not built in, row left out\n", row.variable);
            continue;
        }
        ++ran;
        Fifo fifo(std::string("rom_fifo_") + row.variable);
        ASSERT_TRUE(fifo.made()) << fifo.path();
        testing::UciSession s({unit, row.journal_variable, row.cleared, nullptr}, nullptr,
                              {std::string(row.variable) + "=" + fifo.path()});
        s.send("uci");
        EXPECT_NE(s.wait_for("uciok", kWait), "");
        s.send("isready");
        const std::string refusal = s.wait_for(row.refusal, kWait);
        if (refusal.empty()) fifo.release();
        EXPECT_EQ(refusal, row.path_follows ? row.refusal + fifo.path() : std::string(row.refusal));
        EXPECT_NE(s.wait_for("readyok", kWait), "");
        EXPECT_TRUE(testing::contains(s.journal(), "ce n'est pas un fichier ordinaire")) << s.journal();
        s.send("quit");
        EXPECT_TRUE(s.wait_main_return(kWait));
        s.finish();
    }
    if (ran == 0) GTEST_SKIP() << "no machine with a ROM file variable has its image built in";
#endif
}

}  // namespace
}  // namespace brisel::machines
