// The per-unit state and services of the front-end toolkit.
//
// Every machine unit needs its own copy of the same machinery: program folder, journal path, input queue and reader thread, the three
// flags, the two streams and the game record. It is written once, as this class, and each
// unit owns one object of it (usually one static object per machine unit), so eight
// machine units reuse the code without copying it and never touch each other's state.
// The ensemble, which has queues and readers of its own, owns only a Journal
// (journal.h) and uses the rules functions.
// The operations carry the names the units' code knows: input_queue_init,
// input_queue_push, input_queue_pop, input_reader_thread, journal_write, uci_send,
// crash_filter and game_record_move; the rules functions stay free functions (rules.h)
// since they keep no state.
//
// Threads: the unit's main thread calls everything here but input_reader_thread, which
// runs on the unit's reader thread. Besides the queue, the three flags and the line
// counts are the only state one thread writes while the other uses it; they are atomics.
// The reader sets the stop flags when it reads "stop", "quit" (each by its first word, as
// the main reads a command: "stop now" too) or the end of the input; the
// main clears them when it takes a "go", unless a "stop" came after that "go". The
// streams, paths and the game record belong to the main thread (the reader only reads
// machine_in and the journal path).
//
// The process ends through platform::quit_process, never by returning from main while
// unit threads run: static units must not be destroyed under their own threads. On "quit"
// the reader stops a running search (as "stop" does) and queues the "quit" behind the
// lines before it, so that they are answered; the main ends the process when it takes
// the "quit" (or returns from its loop after joining the reader, which then ends). A main
// that takes no line for about a second before it gets there is not waited for: the
// reader ends the process itself.
//
// While a search runs (a "go" was queued and its "bestmove" not yet sent), the reader
// answers "isready" itself with "readyok", at once; the main never sees that "isready".
// The unit's main needs nothing for this beyond answering every "go" with one "bestmove"
// through uci_send. Writes to machine_out from both threads go under output_lock, one
// whole line at a time.
//
// A full input queue (256 unread lines) never loses a line silently nor reorders lines:
// the lines wait in the queue's backlog. A line the backlog cannot take either is refused
// with a journal line and an "info string". A line longer than 8,191 characters, or one
// holding a NUL byte, is discarded whole, up to its end, with a journal line and an "info
// string"; when it was a
// "position", the main takes in its place a "position" with discarded_position_length set,
// so that it refuses the position rather than keep the one before; when it was a "go",
// input_queue_pop answers it in its place with "bestmove 0000" (its limits were never
// read) and goes on to the next line, so that no "go" is left without its "bestmove".
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/crash.h"
#include "platform/threads.h"
#include "toolkit/game_record.h"
#include "toolkit/input_queue.h"
#include "toolkit/input_reader.h"
#include "toolkit/journal.h"
#include "toolkit/rules.h"

namespace toolkit {

constexpr int uci_line_room = 2048;  // an output line: at most 2,047 characters
constexpr std::size_t unit_stack_guarantee = 65536;

// The unit's two text streams, connected by the ensemble before the unit's main starts.
struct MachineStreams {
    std::FILE* machine_out = nullptr;  // written only by uci_send
    std::FILE* machine_in = nullptr;   // read only by the reader thread
};

class FrontEndUnit {
  public:
    FrontEndUnit() = default;
    FrontEndUnit(const FrontEndUnit&) = delete;
    FrontEndUnit& operator=(const FrontEndUnit&) = delete;

    char program_folder[program_folder_room] = ".";
    Journal journal;  // journal.journal_path: empty means no journal
    MachineStreams streams;
    InputQueue queue;
    // The stop flags are set by the reader as soon as it reads the line; a "go" clears them
    // only when the main takes it, and then keeps them set when a "stop" (or "quit", or
    // the end of input) was read after that "go": see begin_go.
    std::atomic<std::int32_t> stop_flag{0};            // "stop", "quit" or end of input; cleared by "go"
    std::atomic<std::int32_t> stop_or_quit_flag{0};    // "stop", "quit" or end of input; cleared by "go"
    std::atomic<std::int32_t> go_infinite_flag{0};     // the "go" taken is "infinite"; cleared by uci_send
    // Units that hold their infinite answers themselves clear this: their "go infinite"
    // then leaves the go-infinite flag clear.
    bool hold_infinite_bestmove = true;
    std::atomic<std::int32_t> search_running_flag{0};  // 1 while the main serves a "go" (set by the main)
    GameRecord record{};
    char command[input_line_room] = "";      // the main's command buffer, filled by input_queue_pop
    char reader_line[input_line_room] = "";  // the reader's line buffer
    // After input_queue_pop: 0, or the length of a "position" line the reader discarded (too
    // long, or holding a NUL byte: then discarded_position_nul_at is the first NUL's
    // character, from 1); command then holds "position" alone, in that line's place.
    std::size_t discarded_position_length = 0;
    std::size_t discarded_position_nul_at = 0;
    // While the main serves a "go": the real time (in the seconds of the units' real clock)
    // by which its answer is due; every wait for the machine ends by then. 0: none.
    double answer_due = 0;

    // Search in progress, as the reader sees it: "go" lines it queued, against the
    // "bestmove" lines uci_send wrote. Lines the main took, for the wait after "quit".
    std::atomic<std::int64_t> go_lines_queued{0};
    std::atomic<std::int64_t> go_lines_answered{0};
    std::atomic<std::int64_t> lines_taken{0};
    std::atomic<std::int64_t> lines_pushed{0};  // written by the reader only
    // go_lines_queued when the reader last read a "stop" or "quit" (or the input ended):
    // that line stops every "go" up to that count. The main counts the "go" it takes.
    std::atomic<std::int64_t> go_lines_at_stop{0};
    std::int64_t go_lines_taken = 0;  // main thread only
    // True once a "stop" (or "quit", or the end of input) was read after the "go" the main
    // took last. Main thread only.
    bool stop_read_after_go() const { return go_lines_at_stop.load() >= go_lines_taken; }
    platform::Lock output_lock;                 // one whole line at a time on machine_out

    // True while the main serves a "go" (search_running_flag) or a "go" the reader queued
    // has not yet been answered with "bestmove".
    bool search_running() const {
        return search_running_flag.load() != 0 || go_lines_queued.load() > go_lines_answered.load();
    }

    // Unit start, in the order every machine main follows:
    //   find_program_folder(); ...the unit's own settings...; start_services("VIC_JOURNAL");
    // start_services forms the journal path, makes machine_out unbuffered, asks the stack
    // guarantee and installs the crash filter, then runs input_queue_init.
    void find_program_folder();
    void start_services(const char* journal_variable, platform::ThreadEntry reader = nullptr);

    // The steps of start_services, for units that need them apart.
    void form_journal_path(const char* journal_variable);
    void install_crash_filter();

    // Starts the reader thread (input_reader_thread, or a unit's own variant, which gets
    // this unit as its argument) on machine_in. Returns 1 when it runs.
    int input_queue_init(platform::ThreadEntry reader = nullptr);

    // Queues one line (at most 8,191 bytes). Returns 1; when the queue and its backlog are
    // both full the line is refused with a journal line and an "info string", and 0 is
    // returned.
    int input_queue_push(const char* text);

    // Waits for the next line, copies it into command and journals it as "< %s" (a
    // discarded position as "< position (ligne de N caracteres, ignoree)"). A discarded
    // "go" is journalled as "< go (ligne de N caracteres, ignoree)" and answered here with
    // "bestmove 0000"; the wait then goes on for the line after it.
    void input_queue_pop();

    // The reader's part for a line read_input_line discarded (too long, or holding a NUL
    // byte; see discarded_line): the journal line, the "info string", and the mark in its
    // place for a "position" or a "go". For reader threads of units that have their own.
    void discard_line(const DiscardedMark& line);

    // The reader's part for a "stop", a "quit" or the end of the input, read after the
    // "go" lines it has queued so far: they are all stopped, a later one is not. For
    // reader threads of units that have their own.
    void reader_saw_stop();

    // The main's part for a "go" line it takes (line: its text): the stop flags cleared,
    // unless a "stop" was read after this "go" (the search then stops at once), and the
    // go-infinite flag set for this "go" alone. A "stop" followed at once by another "go"
    // thus still stops the search before it, and never the new one. input_queue_pop calls
    // it for every "go" it hands over or answers.
    void begin_go(const char* line);

    // The reader thread's body; argument is the FrontEndUnit. Returns 0 at end of input.
    static unsigned input_reader_thread(void* unit);

    // Journals one line (see Journal::journal_write).
    [[gnu::format(printf, 2, 3)]] void journal_write(const char* format, ...);

    // Writes one UCI line (cut to 2,047 characters) and a newline to machine_out, flushes
    // it and journals it as "> %s". After "go infinite" a format beginning "bestmove" is
    // held until "stop" or "quit" arrives (or the input ends), then the go-infinite flag
    // is cleared.
    [[gnu::format(printf, 2, 3)]] void uci_send(const char* format, ...);

    // Writes one UCI line from the reader thread (no "bestmove" hold) and journals it.
    [[gnu::format(printf, 2, 3)]] void reader_send(const char* format, ...);

    // Appends a move to the unit's game record (game_record_move of game_record.h); a
    // full record refuses it with a journal line and 0.
    int game_record_move(const RulesMove* move);

    // The unit's crash filter, installed process-wide by install_crash_filter: journals
    // the crash line and returns 0 so that the system's handling ends the process.
    // context is the FrontEndUnit.
    static int crash_filter(const platform::CrashInfo& crash, void* context);

    // Waits for the reader thread to end (it ends after the input ends). For orderly
    // teardown in tests; units in the engine never join it.
    void input_reader_join();

  private:
    platform::ThreadHandle reader_thread_;
};

}  // namespace toolkit
