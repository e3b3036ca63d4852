/*
 * Brings up the machines and the judge inside this process and talks to the machines through
 * pipes. Each machine gets two pipes and two threads: one runs its main, the other moves its
 * output lines into its queue, from which ens_machine_wait_line takes them. The start goes in a
 * fixed order: journal variables, then each machine's connection and "uci", then the judge, then
 * "isready", and last the speed. A machine that fails to connect or to answer is marked and the
 * start goes on without it.
 */
#include "ensemble/machine_link.h"

#include <cstring>

#include "ensemble/text.h"
#include "ensemble/time_plan.h"
#include "platform/pipes.h"
#include "platform/process.h"
#include "platform/threads.h"

namespace brisel::ensemble {

namespace {

constexpr unsigned kPipeBytes = 65536;
constexpr int kJudgeHashMb = 64;
constexpr int kJudgeMessageRoom = 600;

// Joins the lines of a message into one, " | " between them, blank lines and blanks at
// their ends left out: an info line is one line, whatever the judge's message held.
void one_line(char* text) {
    // For example "a", a blank line and " b " become "a | b". The separators can make the result
    // longer than the input, so text must have room for kJudgeMessageRoom characters.
    char joined[kJudgeMessageRoom];
    std::size_t used = 0;
    const char* p = text;
    while (*p != '\0') {
        const char* end = p;
        while (*end != '\0' && *end != '\n' && *end != '\r') ++end;
        const char* a = p;
        const char* b = end;
        while (a < b && (*a == ' ' || *a == '\t')) ++a;
        while (b > a && (b[-1] == ' ' || b[-1] == '\t')) --b;
        if (b > a) {
            if (used > 0 && used + 3 < sizeof joined) {
                std::memcpy(joined + used, " | ", 3);
                used += 3;
            }
            std::size_t n = static_cast<std::size_t>(b - a);
            // Cuts the piece so that used never passes 599, which leaves a place for the final
            // NUL.
            if (used + n >= sizeof joined) n = sizeof joined - 1 - used;
            std::memcpy(joined + used, a, n);
            used += n;
        }
        // Steps over one line-end character. A "\r\n" thus gives an empty piece between the two,
        // which is dropped like a blank line.
        p = *end != '\0' ? end + 1 : end;
    }
    joined[used] = '\0';
    std::memcpy(text, joined, used + 1);
}

unsigned ens_machine_reader_thread(void* argument) {
    auto* args = static_cast<MachineThreadArgs*>(argument);
    char line[LineQueue::kLineRoom];
    // An output line longer than the buffer arrives in several pieces, each queued as a line of
    // its own.
    while (std::fgets(line, sizeof line, args->from_machine) != nullptr) {
        ens_trim_line(line);
        if (line[0] == '\0') continue;
        push_line(*args->queue, line, FullQueue::wait);
    }
    args->reader_done.store(1);
    return 0;
}

unsigned ens_machine_thread(void* argument) {
    auto* args = static_cast<MachineThreadArgs*>(argument);
    // The machine's main runs as if it were a program started with no arguments but its own path.
    args->main(1, args->argv);
    args->main_done.store(1);
    return 0;
}

// Sets the journal variable of every machine that has none, all before the first machine
// thread starts: a machine reads the environment from its own thread, and changing the
// environment while another thread reads it is not safe.
void set_machine_journals(Ensemble& ens) {
    for (MachineEntry& e : ens.machine_table) {
        char value[8];
        // A variable that is already set wins over the path made here.
        if (platform::env_get(e.journal_var, value, sizeof value) >= 0) continue;
        char path[1200];
        if (!ens_machine_journal_path(ens.ens_exe_dir, ens.pid, e.short_name, path, sizeof path)) {
            ens_journal(ens, "%s : chemin de journal trop long, pas de journal", e.full_name);
            continue;
        }
        char assignment[1300];
        int n = std::snprintf(assignment, sizeof assignment, "%s=%s", e.journal_var, path);
        // The joined text is only measured: a name and path that do not fit together leave the
        // variable unset.
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof assignment) continue;
        platform::env_set(e.journal_var, path);
    }
}

// Pipes, streams, queue and the two threads of one machine. False when the system refused
// one of them; the machine then takes no part.
bool connect_machine(Ensemble& ens, int index) {
    MachineEntry& e = ens.machine_table[index];
    std::FILE *a_read = nullptr, *a_write = nullptr, *b_read = nullptr, *b_write = nullptr;
    if (!platform::open_pipe(&a_read, &a_write, kPipeBytes)) return false;
    if (!platform::open_pipe(&b_read, &b_write, kPipeBytes)) {
        // The first pipe is not yet stored anywhere, so it must be closed here or its streams
        // would be lost.
        std::fclose(a_read);
        std::fclose(a_write);
        return false;
    }
    *e.in_stream = a_read;
    // Pipe a carries lines to the machine and pipe b brings its output back; the machine holds the
    // read end of a and the write end of b.
    e.to_machine = a_write;
    *e.out_stream = b_write;
    ens.ens_from_machine[index] = b_read;
    e.queue = &ens.ens_machine_queues[index];
    // The queue is emptied before the reader thread exists, since that thread may push at once.
    e.queue->reset();
    MachineThreadArgs& args = ens.machine_threads[index];
    args.from_machine = b_read;
    args.queue = e.queue;
    args.main = e.main;
    args.argv[0] = ens.ens_exe_path;
    args.argv[1] = nullptr;
    // Both threads keep a pointer to args, which therefore lives in the ensemble and not on this
    // stack. They are detached because nothing joins them.
    platform::ThreadHandle reader = platform::thread_start(ens_machine_reader_thread, &args);
    if (reader.value == 0) return false;
    platform::thread_detach(reader);
    platform::ThreadHandle runner = platform::thread_start(ens_machine_thread, &args);
    if (runner.value == 0) return false;
    platform::thread_detach(runner);
    return true;
}

}  // namespace

// Drops each line that does not begin with prefix, so a caller must not need the lines before it.
// The deadline is looked at only when the queue is empty: lines already queued are still read
// after it has passed. The buffer line needs kLineRoom characters.
int ens_machine_wait_line(MachineEntry& entry, const char* prefix, double deadline, char* line) {
    std::size_t prefix_length = std::strlen(prefix);
    for (;;) {
        if (!entry.queue->pop(line)) {
            if (ens_now() >= deadline) return 0;
            platform::sleep_ms(2);
            continue;
        }
        // Counted even when another prefix is awaited, so that a late answer to an earlier search
        // is still taken off pending.
        if (std::strncmp(line, "bestmove", 8) == 0 && entry.pending > 0) --entry.pending;
        if (std::strncmp(line, prefix, prefix_length) == 0) return 1;
    }
}

void ens_start_machines(Ensemble& ens) {
    double t0 = ens_now();
    char judge_message[kJudgeMessageRoom] = {};
    for (MachineEntry& e : ens.machine_table) {
        if (e.present) continue;
        ens_uci_send(ens, "info string %s absente (%s), non demarree", e.full_name, e.absent_reason);
        ens_journal(ens, "%s : absente (%s), non demarree", e.full_name, e.absent_reason);
    }
    set_machine_journals(ens);
    char line[LineQueue::kLineRoom];
    for (int i = 0; i < kMachineCount; ++i) {
        MachineEntry& e = ens.machine_table[i];
        if (!e.present) continue;
        if (!connect_machine(ens, i)) {
            ens_journal(ens, "%s : demarrage impossible (tube ou thread refuse)", e.full_name);
            // From here on the machine is treated like an absent one, and the "isready" round
            // below skips it.
            e.present = false;
            e.absent_reason = "demarrage impossible";
            continue;
        }
        ens_machine_send(e, "uci");
        // The machines are awaited one after another, each with a full wait of its own, so silent
        // ones add up their delays. A silent machine stays present but is no longer alive.
        e.alive = ens_machine_wait_line(e, "uciok", ens_now() + ens.uciok_wait_seconds, line);
    }
    if (ens.judge.watch_stop != nullptr) ens.judge.watch_stop(&ens.ens_stop);
    if (ens.judge.start != nullptr) {
        bool ready = ens.judge.start(ens.ens_exe_path, kJudgeHashMb, judge_message, sizeof judge_message);
        // one_line reads up to a NUL, so the last place is closed whatever the judge wrote.
        judge_message[sizeof judge_message - 1] = '\0';
        one_line(judge_message);
        // A judge that is not ready is only reported; the machines go on starting. A ready judge
        // may leave a message too, and an empty one is not shown.
        if (!ready) {
            ens_uci_send(ens, "info string Kelno 18 : reseaux NNUE introuvables a cote du programme (%s)",
                         judge_message);
            ens_journal(ens, "Kelno : %s", judge_message);
        } else if (judge_message[0] != '\0') {
            ens_uci_send(ens, "info string Kelno 18 : %s", judge_message);
            ens_journal(ens, "Kelno : %s", judge_message);
        }
    }
    for (MachineEntry& e : ens.machine_table) {
        if (!e.present) continue;
        ens_machine_send(e, "isready");
        // "isready" goes to every present machine, but only one that answered "uci" is waited for.
        if (e.alive && !ens_machine_wait_line(e, "readyok", ens_now() + ens.readyok_wait_seconds, line)) {
            e.alive = 0;
        }
        if (!e.alive) ens_journal(ens, "%s : ne repond pas", e.full_name);
    }
    ens_send_speed(ens);
    ens_journal(ens, "pret en %.2f s", ens_now() - t0);
}

// Called at the end of the start and after each accepted option, because the factor depends on
// both the speed and the target time. A factor of 0 or less is journaled as maximum speed.
void ens_send_speed(Ensemble& ens) {
    double slice = ens_full_table_slice(ens.ens_target_seconds);
    double factor = ens_machine_speed_factor(ens.ens_speed, ens.ens_target_seconds);
    for (MachineEntry& e : ens.machine_table)
        ens_machine_send(e, "setoption name Vitesse value %.4f", factor);
    ens_journal(ens, "vitesse des machines : %s (%.4f), %.2f s par machine pour %.0f s par coup",
                factor > 0.0 ? "acceleree" : "maximum", factor, slice, ens.ens_target_seconds);
}

}  // namespace brisel::ensemble
