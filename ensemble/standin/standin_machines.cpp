/*
 * Plays eight scripted UCI machines, each on its own pair of streams. A unit's main enters run,
 * which opens a new record, copies the slot's script, then reads lines until its input ends,
 * noting each one before answering it. Tests set scripts and read records from other threads, so
 * both are shared under one lock. The streams are outside that lock and must be set before a main
 * starts, since run fetches them once.
 */
#include "ensemble/standin/standin_machines.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "ensemble/position_reader.h"
#include "ensemble/text.h"
#include "platform/process.h"
#include "platform/threads.h"

namespace brisel::ensemble::standin {

namespace {

// The journal names and the unit table have one entry per slot, and set_journal_vars reads this
// many names from its caller.
constexpr int kSlots = 8;

// Guards the scripts, the records and the journal names; it is not held during a sleep or a write
// to a stream.
std::mutex g_lock;
Script g_scripts[kSlots];
Record g_records[kSlots];
std::FILE* g_in[kSlots];
std::FILE* g_out[kSlots];
const char* g_journal_vars[kSlots] = {"FA_JOURNAL",  "MM4_JOURNAL", "VARLO_JOURNAL", "AMS_JOURNAL",
                                      "VIC_JOURNAL", "MOD_JOURNAL", "COR_JOURNAL",   "PAREX_JOURNAL"};

// Notes a line received by the stand-in of the given start; a stand-in of an earlier
// start (its ensemble gone, its thread still running) notes nothing.
void note(int slot, int start, const char* line) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_records[slot].starts == start) g_records[slot].received.emplace_back(line);
}

// Text from a script must go through "%s", so that a percent sign in it is not taken as a
// conversion. The flush sends the line at once; left in the buffer, it would keep the reader
// waiting.
void say(std::FILE* out, const char* format, const char* text = "") {
    std::fprintf(out, format, text);
    std::fputc('\n', out);
    std::fflush(out);
}

void answer(std::FILE* out, const Script& s, const std::string& move, int go_count) {
    if (!s.said_before_answer.empty() && (s.said_on_go == 0 || s.said_on_go == go_count))
        say(out, "%s", s.said_before_answer.c_str());
    say(out, "bestmove %s", move.c_str());
}

// The move the script gives for the stored position.
std::string choose(const Script& s, const std::string& position, int go_count) {
    // go_count starts at 1, so go 1 takes entry 0; with three entries, go 4 falls back to `move`.
    if (s.answer == Answer::fixed) {
        std::size_t at = static_cast<std::size_t>(go_count - 1);
        return at < s.moves_by_go.size() ? s.moves_by_go[at] : s.move;
    }
    GoState g;
    const char* refusal = nullptr;
    // On a return of 0 no root move is looked up, and the answer is UCI's null move.
    if (ens_read_position(position.c_str(), g, &refusal) == 0) return "0000";
    char text[8];
    move_text(g.root_moves[s.answer == Answer::last_legal ? g.root_count - 1 : 0], text);
    return text;
}

// Clears the slot's record but carries its start count on, one higher. The number returned is the
// caller's ticket for note: once a later start raises the count, the older thread's lines no
// longer match.
int note_start(int slot) {
    std::lock_guard<std::mutex> hold(g_lock);
    Record& r = g_records[slot];
    int starts = r.starts + 1;
    r = Record{};
    r.starts = starts;
    char value[1200];
    r.journal_set = platform::env_get(g_journal_vars[slot], value, sizeof value) >= 0;
    // Copied before the loop, which reads the other variables into the same buffer.
    r.journal_value = value;
    r.every_journal_set = true;
    for (int i = 0; i < kSlots; ++i)
        r.every_journal_set &= platform::env_get(g_journal_vars[i], value, sizeof value) >= 0;
    return starts;
}

int run(int slot) {
    int start = note_start(slot);
    std::FILE* in = g_in[slot];
    std::FILE* out = g_out[slot];
    Script s;
    {
        // The script is copied once, so a change made during the run waits for the next start and
        // the loop needs no lock to consult it.
        std::lock_guard<std::mutex> hold(g_lock);
        s = g_scripts[slot];
    }
    std::string position = "position startpos";
    std::string pending_move;
    bool thinking = false;
    int go_count = 0;
    char line[8192];
    while (std::fgets(line, sizeof line, in) != nullptr) {
        ens_trim_line(line);
        // Noted before any reply, so a test that has seen the answer also finds the line in the
        // record.
        note(slot, start, line);
        if (std::strcmp(line, "uci") == 0) {
            if (!s.answers_uci) continue;
            std::fprintf(out, "id name Stand-in %d\nid author tests\n", slot + 1);
            say(out, "option name Vitesse type spin default 0 min 0 max 100000");
            say(out, "uciok");
        } else if (std::strcmp(line, "isready") == 0) {
            if (s.answers_ready) say(out, "readyok");
        } else if (std::strncmp(line, "position", 8) == 0) {
            position = line;
        } else if (std::strncmp(line, "go", 2) == 0) {
            // Counted even when no answer will follow, which keeps the per-go settings in step
            // with the lines received.
            ++go_count;
            pending_move = choose(s, position, go_count);
            if (s.answer == Answer::never) continue;
            if (s.sends_info) {
                say(out, "info string thinking");
                if (s.mate != 0) {
                    std::fprintf(out, "info depth %d score mate %d nodes 10 pv %s\n", s.depth, s.mate,
                                 pending_move.c_str());
                } else {
                    std::fprintf(out, "info depth %d score cp %d nodes 10 pv %s\n", s.depth, s.score_cp,
                                 pending_move.c_str());
                }
                std::fflush(out);
            }
            bool infinite = std::strstr(line, "infinite") != nullptr;
            // The chosen move is held in pending_move until "stop"; a "stop" that comes while
            // nothing is held is noted but gets no answer.
            if (s.waits_for_stop || infinite) {
                thinking = true;
            } else {
                answer(out, s, pending_move, go_count);
            }
        } else if (std::strcmp(line, "stop") == 0 && thinking) {
            thinking = false;
            // With late_ms 700 and late_on_go 1, the first go's move comes 700 ms after its "stop"
            // and later ones at once. The sleep blocks this reading loop, so lines sent meanwhile
            // wait in the stream.
            if (s.late_ms > 0 && (s.late_on_go == 0 || s.late_on_go == go_count))
                platform::sleep_ms(s.late_ms);
            answer(out, s, pending_move, go_count);
        }
    }
    return 0;  // its streams are closed by whoever ends it, once its thread is done
}

// The unit table holds plain function pointers that receive no slot, so the slot is fixed as a
// template argument.
template <int N>
int main_of(int, char**) {
    return run(N);
}
// Reads the slot's current script, not run's copy, so it can be asked before the main has started.
template <int N>
bool firmware_of() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_scripts[N].firmware_present;
}

// Row i must use index i for its main, its streams and its firmware check; otherwise run would
// read streams other than those the row exposes.
const machines::UnitInterface g_units[kSlots] = {
    {"standin1", main_of<0>, &g_in[0], &g_out[0], firmware_of<0>},
    {"standin2", main_of<1>, &g_in[1], &g_out[1], firmware_of<1>},
    {"standin3", main_of<2>, &g_in[2], &g_out[2], firmware_of<2>},
    {"standin4", main_of<3>, &g_in[3], &g_out[3], firmware_of<3>},
    {"standin5", main_of<4>, &g_in[4], &g_out[4], firmware_of<4>},
    {"standin6", main_of<5>, &g_in[5], &g_out[5], firmware_of<5>},
    {"standin7", main_of<6>, &g_in[6], &g_out[6], firmware_of<6>},
    {"standin8", main_of<7>, &g_in[7], &g_out[7], firmware_of<7>},
};

}  // namespace

void set_script(int slot, const Script& script) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_scripts[slot] = script;
}

// Only the pointers are kept, so the names must outlive every later start.
void set_journal_vars(const char* const* names) {
    std::lock_guard<std::mutex> hold(g_lock);
    for (int i = 0; i < kSlots; ++i) g_journal_vars[i] = names[i];
}

// g_lock must not be held here: set_script takes it for each slot, and std::mutex cannot be locked
// twice by one thread.
void set_all_scripts(const Script& script) {
    for (int i = 0; i < kSlots; ++i) set_script(i, script);
}

const machines::UnitInterface* unit(int slot) { return &g_units[slot]; }

Record record(int slot) {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_records[slot];
}

// Looks before it checks the time, so a timeout of 0 still gives one look, and a line received
// before the call counts. The lock is released before each sleep so that note can add lines. Only
// the 2 ms sleeps are counted: 3000 allows 1500 of them, which may last longer in real time.
bool wait_for_line(int slot, const std::string& line, int timeout_ms) {
    for (int waited = 0;; waited += 2) {
        {
            std::lock_guard<std::mutex> hold(g_lock);
            for (const std::string& l : g_records[slot].received)
                if (l == line) return true;
        }
        if (waited >= timeout_ms) return false;
        platform::sleep_ms(2);
    }
}

std::vector<std::string> go_lines(int slot) {
    std::vector<std::string> lines;
    // The loop binds to a member of the returned copy, which keeps that whole copy alive until the
    // loop ends.
    for (const std::string& l : record(slot).received)
        if (l.rfind("go", 0) == 0) lines.push_back(l);
    return lines;
}

}  // namespace brisel::ensemble::standin
