/*
 * Puts a whole ensemble under test inside the test process: output lines go to an in-memory
 * capture, and a scripted function stands in for the judge. A rig wires all of this in set_up,
 * before any command can start a machine, and tests then feed it lines and read back output or
 * journal. The judge's script and call list are shared by the whole process behind one mutex, so a
 * test sets the script before the commands that need it. The destructor ends the machines and
 * frees the capture, but the ensemble stays allocated.
 */
#include "ensemble/tests/rig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>

#include "ensemble/command_loop.h"
#include "platform/process.h"
#include "platform/threads.h"

namespace brisel::ensemble::testing {

namespace {

std::mutex g_judge_lock;
JudgeScript g_judge;
std::vector<JudgeCall> g_judge_calls;

int scripted_judge(const char* position, const char* moves, const char* candidates, int ms, char* best,
                   std::int32_t* depth, std::int32_t* cp, std::int32_t* mate, char* pv, int pv_len) {
    std::lock_guard<std::mutex> hold(g_judge_lock);
    // Noted before the script is looked at, so a call that gets no answer still counts. Null texts
    // become empty strings, since a std::string cannot be built from null.
    g_judge_calls.push_back({position ? position : "", moves ? moves : "", candidates ? candidates : "", ms});
    if (g_judge.move.empty()) return 0;
    std::snprintf(best, 8, "%s", g_judge.move.c_str());
    *depth = g_judge.depth;
    *cp = g_judge.cp;
    *mate = g_judge.mate;
    std::snprintf(pv, static_cast<std::size_t>(pv_len), "%s", g_judge.pv.c_str());
    return 1;
}

bool judge_ready(const char*, int, char*, int) { return true; }

// Ensembles that started machines live on: their reader threads may still use them.
std::vector<Ensemble*>& kept() {
    static auto* ensembles = new std::vector<Ensemble*>;  // never destroyed, stays reachable
    return *ensembles;
}

// Fresh journal variables for every rig, so each start meets them unset.
void give_fresh_journal_vars(Ensemble& ens) {
    // A deque's push_back leaves existing elements where they are. In a growing vector, short
    // strings would move and the journal_var pointers of earlier rigs would dangle.
    static auto* names = new std::deque<std::string>;  // never moves its texts
    static int rigs = 0;
    ++rigs;
    const char* vars[kMachineCount];
    for (int i = 0; i < kMachineCount; ++i)
        names->push_back("BRISEL_TEST_" + std::to_string(rigs) + "_" + ens.machine_table[i].journal_var);
    for (int i = 0; i < kMachineCount; ++i) {
        // The last kMachineCount names belong to this rig: with eight machines, the second rig
        // finds 16 names and takes 8 to 15.
        vars[i] = (*names)[names->size() - kMachineCount + static_cast<std::size_t>(i)].c_str();
        ens.machine_table[i].journal_var = vars[i];
    }
    standin::set_journal_vars(vars);
}

}  // namespace

// Outside the unnamed namespace because rig.h declares this type in the enclosing one; inside it
// would be a different type.
struct Capture {
    mutable std::mutex lock;
    std::vector<std::string> lines;
};

namespace {
void capture_line(void* context, const char* line) {
    auto* c = static_cast<Capture*>(context);
    std::lock_guard<std::mutex> hold(c->lock);
    c->lines.emplace_back(line);
}
}  // namespace

void set_judge(const JudgeScript& script) {
    std::lock_guard<std::mutex> hold(g_judge_lock);
    g_judge = script;
    g_judge_calls.clear();
}

std::vector<JudgeCall> judge_calls() {
    std::lock_guard<std::mutex> hold(g_judge_lock);
    return g_judge_calls;
}

Rig::Rig(const bool* present) : capture_(new Capture) {
    const machines::UnitInterface* units[kMachineCount];
    for (int i = 0; i < kMachineCount; ++i)
        units[i] = present == nullptr || present[i] ? standin::unit(i) : nullptr;
    set_up(units, true);
}

Rig::Rig(const machines::UnitInterface* const* units) : capture_(new Capture) { set_up(units, false); }

void Rig::set_up(const machines::UnitInterface* const* units, bool fresh_journal_vars) {
    ens_ = ens_create(units);
    kept().push_back(ens_);
    ens_->out.write_line = capture_line;
    ens_->out.context = capture_;
    ens_->judge.start = judge_ready;
    ens_->judge.judge = scripted_judge;
    ens_->uciok_wait_seconds = 5.0;
    ens_->readyok_wait_seconds = 5.0;
    // A fixed number makes journal names predictable, such as brisel_4242_Forte_A.txt.
    ens_->pid = 4242;
    if (fresh_journal_vars) give_fresh_journal_vars(*ens_);
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string dir = ::testing::TempDir();
    std::snprintf(ens_->ens_exe_dir, sizeof ens_->ens_exe_dir, "%s", dir.c_str());
    std::snprintf(ens_->ens_exe_path, sizeof ens_->ens_exe_path, "%s/brisel", dir.c_str());
    std::snprintf(ens_->journal.journal_path, sizeof ens_->journal.journal_path, "%s/rig_%s_%s.txt",
                  dir.c_str(), info ? info->test_suite_name() : "x", info ? info->name() : "y");
    // Rigs of the same test share this path, so old lines must go or journal_has could match them.
    std::remove(ens_->journal.journal_path);
}

namespace {

// Polls every 2 ms and counts sleeps, not clock time, so 5000 means 2500 sleeps and may last
// longer. A flag already set returns at once.
bool wait_flag(const std::atomic<int>& flag, int timeout_ms) {
    for (int waited = 0; flag.load() == 0; waited += 2) {
        if (waited >= timeout_ms) return false;
        platform::sleep_ms(2);
    }
    return true;
}

}  // namespace

Rig::~Rig() {
    // Ends the machines: their input ends, so their mains return; each stream is closed
    // only once no thread uses it any more (the tests start many machines, more than the
    // C library has streams for when none is ever closed).
    for (int i = 0; i < kMachineCount; ++i) {
        MachineEntry& e = ens_->machine_table[i];
        if (e.to_machine == nullptr) continue;
        std::fclose(e.to_machine);
        e.to_machine = nullptr;
        MachineThreadArgs& threads = ens_->machine_threads[i];
        if (!wait_flag(threads.main_done, 5000)) continue;  // still busy: left as it is
        std::fclose(*e.in_stream);
        std::fclose(*e.out_stream);
        *e.in_stream = nullptr;
        *e.out_stream = nullptr;
        // The reader is waited for after the machine's output is closed. If it does not finish,
        // its stream stays open and just the pointer is dropped.
        if (wait_flag(threads.reader_done, 5000)) std::fclose(ens_->ens_from_machine[i]);
        ens_->ens_from_machine[i] = nullptr;
    }
    // The ensemble outlives the rig, so its sink is cleared before the Capture behind it is
    // deleted.
    ens_->out.write_line = nullptr;
    delete capture_;
}

bool Rig::send(const std::string& line) { return ens_handle_line(*ens_, line.c_str()); }

std::vector<std::string> Rig::output() const {
    std::lock_guard<std::mutex> hold(capture_->lock);
    return capture_->lines;
}

std::vector<std::string> Rig::output_starting(const std::string& prefix) const {
    std::vector<std::string> lines;
    // rfind from position 0 can match nowhere but at the start, so a prefix found later in a line
    // does not count.
    for (const std::string& l : output())
        if (l.rfind(prefix, 0) == 0) lines.push_back(l);
    return lines;
}

void Rig::clear_output() {
    std::lock_guard<std::mutex> hold(capture_->lock);
    capture_->lines.clear();
}

std::vector<std::string> Rig::journal() const {
    std::vector<std::string> lines;
    std::ifstream in(ens_->journal.journal_path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The stamp takes the first nine characters; a shorter line is kept whole.
        lines.push_back(line.size() >= 9 ? line.substr(9) : line);
    }
    return lines;
}

bool Rig::journal_has(const std::string& text) const {
    for (const std::string& l : journal())
        if (l.find(text) != std::string::npos) return true;
    return false;
}

std::string Rig::last_bestmove() const {
    std::vector<std::string> b = output_starting("bestmove ");
    // Nine is the length of "bestmove ", so "bestmove e2e4" gives "e2e4". Before any move the
    // result is empty.
    return b.empty() ? "" : b.back().substr(9);
}

}  // namespace brisel::ensemble::testing
