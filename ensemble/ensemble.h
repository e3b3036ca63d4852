#pragma once
// The ensemble's state: one instance per process in the executable (tests build their own),
// holding the settings, the flags, the time bank, the queues and the machine table.
#include <atomic>
#include <cstdint>
#include <cstdio>

#include "ensemble/go_state.h"
#include "ensemble/line_queue.h"
#include "ensemble/machine_table.h"
#include "ensemble/settings.h"
#include "toolkit/journal.h"

namespace brisel::ensemble {

// Where the ensemble's UCI lines go (standard output in the executable).
struct UciSink {
    void (*write_line)(void* context, const char* line) = nullptr;  // line without newline
    void* context = nullptr;
};

// The judge's calls (the bridge's in the executable; tests put judges of their own).
struct JudgeCalls {
    // Given the ensemble's stop flag once the judge is started: a judgement that sees it set
    // ends its search and gives its move at once (null: the judge watches nothing).
    void (*watch_stop)(const std::atomic<std::int32_t>* flag) = nullptr;
    bool (*start)(const char* program_path, int hash_mb, char* err, int err_len) = nullptr;
    int (*judge)(const char* position, const char* moves, const char* candidates, int movetime_ms,
                 char* best_move_out, std::int32_t* depth_out, std::int32_t* score_cp_out,
                 std::int32_t* mate_out, char* pv_out, int pv_len) = nullptr;
};

// What the two threads of one machine get: the machine's output stream and queue, and the
// argument vector of its main.
struct MachineThreadArgs {
    std::FILE* from_machine = nullptr;
    LineQueue* queue = nullptr;
    int (*main)(int, char**) = nullptr;
    char* argv[2] = {nullptr, nullptr};
    // Set when the thread ends: the reader at the end of the machine's output, the other
    // when the machine's main returns. Nothing in the engine waits for them; a test that
    // ends its machines waits for them before it closes their streams.
    std::atomic<int> reader_done{0};
    std::atomic<int> main_done{0};
};

// The ensemble's state. Its machine threads use it until the process ends, so an instance
// that started machines is never destroyed.
struct Ensemble {
    static constexpr std::size_t kPositionRoom = 16384;

    char ens_exe_path[kPathRoom] = {};
    char ens_exe_dir[kPathRoom] = {};
    toolkit::Journal journal;  // its journal_path is the ensemble's journal file
    double ens_target_seconds = kTargetDefault;
    double ens_speed = 1.0;
    char ens_position_line[kPositionRoom] = "position startpos";
    // > 0: the last "position" line had this many characters, too many to be read, or held
    // a NUL byte (its first one at ens_position_refused_nul_at, from 1); a "go" then refuses
    // the position instead of playing ens_position_line, the one before.
    unsigned long long ens_position_refused_length = 0;
    unsigned long long ens_position_refused_nul_at = 0;
    std::atomic<std::int32_t> ens_stop{0};
    // Set by the standard-input reader on "quit": the lines before it are still answered, but
    // no search is begun any more (no machine start, no machine turn, no judgement), so that
    // the process ends promptly however much work was queued.
    std::atomic<std::int32_t> ens_quit{0};
    std::int32_t ens_infinite = 0;
    std::int32_t ens_bank_moves = 0;
    double ens_bank_seconds = 0.0;
    LineQueue ens_stdin_queue;
    bool ens_started = false;

    MachineEntry machine_table[kMachineCount];
    std::FILE* ens_from_machine[kMachineCount] = {};
    LineQueue ens_machine_queues[kMachineCount];
    MachineThreadArgs machine_threads[kMachineCount];

    // A "stop" that the standard-input reader sees after a "go" line was queued but before
    // the move began must not be lost with the clearing of ens_stop at the move's start:
    // the reader counts the "go" lines it queued and notes that count at each "stop"; the
    // main thread counts the "go" lines it ran.
    std::atomic<std::int64_t> go_lines_queued{0};
    std::atomic<std::int64_t> stop_after_go{-1};
    std::int64_t go_lines_run = 0;

    // While a "go" the reader queued is not yet done (go_lines_done, written by the main
    // after each move), the reader answers "isready" itself. After "quit" the reader waits
    // for the main as long as it takes lines (lines_taken), starts the machines or plays a
    // move (main_busy: both are bounded, the judge's part included), then ends the process
    // itself.
    std::atomic<std::int64_t> go_lines_done{0};
    std::atomic<std::int64_t> lines_taken{0};
    std::atomic<std::int64_t> lines_queued{0};  // by the standard-input reader
    std::atomic<std::int32_t> main_busy{0};
    platform::Lock out_lock;  // one whole line at a time on the output

    // Waits of the machine start (seconds); the tests shorten them.
    double uciok_wait_seconds = 30.0;
    double readyok_wait_seconds = 60.0;

    UciSink out;
    JudgeCalls judge;
    int pid = 0;

    // The move in progress (and after it, the last move), for the steps of "go".
    GoState go;
};

// A new ensemble: machine table from the units given (the registry's in the executable),
// the bridge's judge, output to standard output.
Ensemble* ens_create(const machines::UnitInterface* const* units);

// Seconds on the high-resolution counter.
double ens_now();

// Writes one UCI line to the ensemble's output (at most 2,047 characters) and journals it
// as "> %s".
void ens_uci_send(Ensemble& ens, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Writes one line (at most 16,383 characters) and a newline to a machine, and flushes it.
// An entry that was never started (absent) gets nothing.
void ens_machine_send(MachineEntry& entry, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Appends one time-stamped line to the ensemble's journal; nothing while its path is empty.
void ens_journal(Ensemble& ens, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// The journal's report of its first lost line (context: the ensemble): a UCI line like
// any other, so that it never lands inside a line another thread is writing.
void ens_journal_failure_line(void* context, const char* line);

// The sink writing to standard output, flushed after every line.
UciSink ens_stdout_sink();

}  // namespace brisel::ensemble
