/*
 * Runs a unit's main on a thread of its own, joined to the test by two pipes. A second thread
 * splits the unit's output into lines and stores them, and the waits take them from there in order
 * of arrival. One mutex guards the stored lines, the read position and the flag for main's return,
 * and one condition variable wakes the waiters. The unit's stream pointers and the environment are
 * shared by the whole process, so sessions of one unit must run one after the other, each finished
 * before the next starts.
 */
#include "machines/common/testing/uci_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>

#include "platform/pipes.h"
#include "platform/process.h"

namespace brisel::machines::testing {
namespace {

// Keeps the journals apart when one test opens several sessions.
std::atomic<int> g_session_number{0};

}  // namespace

UciSession::UciSession(const SessionUnit& session_unit, const uint8_t* firmware,
                       const std::vector<std::string>& environment)
    : unit_(session_unit) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps the journals of test runs in other build folders apart: they share
    // the temporary folder.
    journal_path_ = ::testing::TempDir() + unit_.unit->folder + "_" + (info ? info->name() : "session") +
                    "_" + std::to_string(platform::process_id()) + "_" + std::to_string(g_session_number++) +
                    ".txt";
    // Process ids are used again in time, so an old journal could have this very name and its
    // lines would satisfy the checks.
    std::remove(journal_path_.c_str());
    platform::env_set(unit_.journal_variable, journal_path_.c_str());
    for (const std::string& name : unit_.cleared_variables) platform::env_set(name.c_str(), "");
    // Applied after the clearing, so a test can give a cleared variable a value. The split is at
    // the first '=': A=b=c sets A to b=c.
    for (const std::string& setting : environment) {
        const size_t eq = setting.find('=');
        platform::env_set(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str());
    }
    if (unit_.install_firmware) unit_.install_firmware(firmware);
    // On failure no thread has been started; finish copes with that, as it tests each stream and
    // thread before using it.
    if (!platform::open_pipe(&unit_in_, &to_unit_) || !platform::open_pipe(&from_unit_, &unit_out_)) {
        ADD_FAILURE() << "cannot open the pipes";
        return;
    }
    const UnitInterface& unit = *unit_.unit;
    *unit.machine_in = unit_in_;
    *unit.machine_out = unit_out_;
    // The output has to be drained all the time: once the pipe's buffer is full, the unit would
    // block in its next write.
    reader_ = std::thread([this] { read_output(); });
    main_ = std::thread([this, main = unit.main] {
        char name[] = "machine";
        char* argv[] = {name, nullptr};
        main(1, argv);
        // The flag changes under the mutex, so wait_main_return cannot miss the wake-up between
        // testing it and going to sleep.
        std::lock_guard<std::mutex> hold(mutex_);
        main_returned_ = true;
        arrived_.notify_all();
    });
}

UciSession::~UciSession() { finish(); }

void UciSession::send(const std::string& line) {
    if (to_unit_ == nullptr) return;
    const std::string text = line + "\n";  // written whole: a NUL byte in it goes too
    std::fwrite(text.data(), 1, text.size(), to_unit_);
    std::fflush(to_unit_);
}

void UciSession::read_output() {
    char buffer[8192];
    // The loop ends at end of file, which comes once finish has closed the unit's end of the pipe.
    while (std::fgets(buffer, sizeof buffer, from_unit_) != nullptr) {
        std::string line = buffer;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        std::lock_guard<std::mutex> hold(mutex_);
        lines_.push_back(line);
        arrived_.notify_all();
    }
}

std::string UciSession::wait_for(const std::string& prefix, double seconds) {
    std::unique_lock<std::mutex> hold(mutex_);
    // The deadline is fixed once, so lines that do not match wake the wait without prolonging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        for (; taken_ < lines_.size(); ++taken_) {
            // Lines before the match are used up as well: after waiting for bestmove, an earlier
            // info line can no longer be waited for, only found through received.
            if (lines_[taken_].rfind(prefix, 0) == 0) return lines_[taken_++];
        }
        if (arrived_.wait_until(hold, deadline) == std::cv_status::timeout) {
            // A line may have been stored just as the time ran out, so the rest is searched once
            // more before giving up.
            for (; taken_ < lines_.size(); ++taken_) {
                if (lines_[taken_].rfind(prefix, 0) == 0) return lines_[taken_++];
            }
            return "";
        }
    }
}

bool UciSession::wait_main_return(double seconds) {
    std::unique_lock<std::mutex> hold(mutex_);
    return arrived_.wait_for(hold, std::chrono::duration<double>(seconds), [this] { return main_returned_; });
}

std::vector<std::string> UciSession::received() {
    std::lock_guard<std::mutex> hold(mutex_);
    return lines_;
}

void UciSession::finish() {
    if (finished_) return;
    finished_ = true;
    // End of file on its input is what makes main return if no quit did; joining it before this
    // close could wait forever.
    if (to_unit_) std::fclose(to_unit_);
    to_unit_ = nullptr;
    if (main_.joinable()) main_.join();
    // Closed only after main has returned, since main writes to it, and before the reader is
    // joined, since the reader waits for this end of file.
    if (unit_out_) std::fclose(unit_out_);
    if (reader_.joinable()) reader_.join();
    if (from_unit_) std::fclose(from_unit_);
    if (unit_in_) std::fclose(unit_in_);
    unit_out_ = from_unit_ = unit_in_ = nullptr;
    const UnitInterface& unit = *unit_.unit;
    *unit.machine_in = nullptr;
    *unit.machine_out = nullptr;
    if (unit_.install_firmware) unit_.install_firmware(nullptr);
}

std::string UciSession::journal() const {
    // A journal that does not exist yet reads as empty text, so wait_journal may start before the
    // unit has written anything.
    std::ifstream in(journal_path_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string lines = text.str();  // journal lines end in "\r\n" on Windows
    lines.erase(std::remove(lines.begin(), lines.end(), '\r'), lines.end());
    return lines;
}

bool UciSession::wait_journal(const std::string& text, double seconds) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (journal().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void play_short_game(UciSession& s, int plies, int movetime_ms, const std::string& power_on_line) {
    s.send("isready");
    EXPECT_EQ(s.wait_for("readyok"), "readyok");
    std::string moves;
    for (int ply = 0; ply < plies; ++ply) {
        std::string position = "position startpos";
        // moves begins with a space, as each move is added with one in front, so " moves" needs
        // none after it.
        if (!moves.empty()) position.append(" moves").append(moves);
        s.send(position);
        std::string go = "go movetime ";
        go.append(std::to_string(movetime_ms));
        s.send(go);
        const std::string answer = s.wait_for("bestmove");
        // A timeout gives an empty answer, which fails the first test and ends the game.
        if (answer.rfind("bestmove ", 0) != 0 || answer == "bestmove 0000") {
            ADD_FAILURE() << "ply " << ply << ": " << answer;
            break;
        }
        moves.append(" ").append(answer, 9, std::string::npos);
    }
    s.finish();
    const std::string j = s.journal();
    EXPECT_NE(j.find(power_on_line), std::string::npos) << j;
    EXPECT_EQ(j.find("COUP DE SECOURS"), std::string::npos) << j;
}

std::vector<std::string> play_against_fixed_replies(UciSession& s, int movetime_ms) {
    std::vector<std::string> moves;
    std::string played = "position startpos moves";
    std::string go = "go movetime ";
    go.append(std::to_string(movetime_ms));
    const char* replies[] = {"e7e5", "d7d6", "g8f6"};
    for (const char* reply : replies) {
        s.send(played);
        s.send(go);
        const std::string best = s.wait_for("bestmove", 120);
        moves.push_back(best);
        // "bestmove " has 9 characters and a plain move 4, so a line under 13, such as the empty
        // one of a timeout, carries no move to play on.
        if (best.size() < 13) break;
        played.append(" ").append(best, 9, 4).append(" ").append(reply);
    }
    s.finish();
    return moves;
}

}  // namespace brisel::machines::testing
