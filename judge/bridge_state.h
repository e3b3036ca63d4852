// The judge bridge's process-wide state: the one engine and the results that its search
// thread hands to the judgement waiting on the ensemble's main thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "kelno/engine/engine.h"
#include "kelno/search/steady_clock.h"

namespace judge {

struct JudgeBridgeState {
    kelno::Engine* engine = nullptr;  // built by kl_demarrer, never freed
    // False when the start found the networks unusable: no search is then started, since
    // the engine's own check would end the whole process.
    bool networks_ready = false;
    std::string start_error;  // the start's error text, kept for a repeated start
    std::string start_note;   // what the start had to say while ready (networks refused)
    // The clock a judgement reads its start time from, once, as it begins: a test replaces
    // it to see when that happens.
    std::int64_t (*clock_ms)() = kelno::steady_now_ms;
    // The flag a judgement's search watches (kl_drapeau_arret); set before the judgements.
    std::atomic<const std::atomic<std::int32_t>*> stop_flag{nullptr};

    std::mutex lock;  // guards the fields below
    std::condition_variable done_signal;
    bool done = false;
    std::string best_move;
    std::string pv;
    std::int32_t depth = 0;
    std::int32_t score_cp = 0;
    std::int32_t mate_moves = 0;

    std::string network_messages;  // every network-check text, each followed by "\n"
};

JudgeBridgeState& bridge_state();

// Destroys the engine and forgets the start. The ensemble never calls it (its judge lives as
// long as the process); a test program does before it ends, so that the engine's threads
// and its shared network copies are released in order.
void release_engine();

// The listeners the bridge installs on its engine.
void kl_on_network_message(std::string_view text);
void kl_ignore_report(const kelno::InfoShort&);
void kl_ignore_iteration(const kelno::InfoIteration&);
void kl_on_full_info(const kelno::InfoFull& report);
void kl_on_best_move(std::string_view best, std::string_view ponder);

// True when the collected network texts report a failure: a line that starts with
// "ERROR" (the check's error lines). Texts that merely mention such words elsewhere, for
// instance inside a folder name, are no failure.
bool network_messages_report_failure(const std::string& messages);

// Copies text as a "%s" print of at most room bytes would: at most room - 1 characters and
// a terminating zero; nothing when room is 0 (or less) or the buffer is null.
void copy_bounded(const std::string& text, char* out, int room);

}  // namespace judge
