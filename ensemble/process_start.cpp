// The process start and the standard-input reader: paths, journal, the target from
// BRISEL_CIBLE, unbuffered output, the reader thread, then the command loop for ever.
#include <cstdio>
#include <cstring>

#include "ensemble/command_loop.h"
#include "ensemble/text.h"
#include "platform/process.h"
#include "platform/threads.h"
#include "toolkit/input_reader.h"

namespace brisel::ensemble {

namespace {

// Queues one line for the command loop; a line the queue cannot hold either is refused
// with a journal line and an "info string".
void queue_line(Ensemble& ens, const char* line, bool is_go) {
    if (is_go) ens.go_lines_queued.fetch_add(1);
    if (push_line(ens.ens_stdin_queue, line, FullQueue::hold)) {
        ens.lines_queued.fetch_add(1);
        return;
    }
    if (is_go) ens.go_lines_queued.fetch_sub(1);
    ens_journal(ens, "file d'entree pleine (%llu lignes en attente) : ligne refusee : %.200s",
                static_cast<unsigned long long>(toolkit::LineBacklog::max_lines), line);
    ens_uci_send(ens, "info string file d'entree pleine : ligne refusee : %.200s", line);
}

}  // namespace

void ens_stdin_line(Ensemble& ens, char* line) {
    ens_trim_line(line);
    if (line[0] == '\0') return;
    // "stop now" and "quit now" are read as the command loop reads them, by their first word.
    if (toolkit::first_word_is(line, "stop")) {
        ens.stop_after_go.store(ens.go_lines_queued.load());
        ens.ens_stop.store(1);
    } else if (toolkit::is_quit_command(line)) {
        // A running move stops at once (its judgement too) and gives its move; the lines
        // before the "quit" are answered without any further search, then the command loop
        // ends the process on it. A main that does not get there is not waited for long.
        ens.ens_quit.store(1);
        ens.stop_after_go.store(ens.go_lines_queued.load());
        ens.ens_stop.store(1);
        while (!push_line(ens.ens_stdin_queue, line, FullQueue::hold)) platform::sleep_ms(5);
        if (toolkit::wait_for_main_after_quit(ens.lines_taken, ens.lines_queued.fetch_add(1) + 1,
                                              &ens.main_busy))
            return;  // the command loop ends the process on it
        ens_journal(ens, "quit : la boucle de commandes ne l'a pas atteint en %d ms, fin du processus",
                    toolkit::quit_grace_ms);
        platform::quit_process(0);
    } else if (std::strcmp(line, "isready") == 0 && ens.go_lines_queued.load() > ens.go_lines_done.load()) {
        // A move is in progress: the reader answers for the command loop at once.
        ens_journal(ens, "< isready");
        ens_uci_send(ens, "readyok");
        return;
    }
    // The command loop counts the "go" lines it runs the same way.
    bool is_go = toolkit::first_word_is(line, "go");
    queue_line(ens, line, is_go);
}

// One line from the reader's stream: a line too long for the buffer, or holding a NUL byte
// (its text up to the NUL is not what was sent), is discarded whole, and the interface is
// told so. When it was a "position", the command loop takes a mark in its place and refuses
// the position, so that the next "go" does not play the one before; when it was a "go", the
// command loop answers the mark with "bestmove 0000", so that the interface is not left
// waiting. The mark is not counted as a "go": the command loop answers it without running a
// move.
void ens_stdin_read(Ensemble& ens, std::FILE* in) {
    char line[LineQueue::kLineRoom];
    for (;;) {
        std::size_t length = 0;
        toolkit::LineRead read = toolkit::read_input_line(in, line, sizeof line, &length);
        if (read == toolkit::LineRead::end) break;
        if (read != toolkit::LineRead::line) {
            const toolkit::DiscardedMark discarded = toolkit::discarded_line(line, length, read);
            char notice[toolkit::discarded_line_notice_room];
            toolkit::discarded_line_notice(discarded, LineQueue::kLineRoom, notice);
            ens_journal(ens, "%s", notice);
            ens_uci_send(ens, "info string %s", notice);
            if (discarded.command != toolkit::DiscardedCommand::other) {
                char mark[toolkit::discarded_line_mark_room];
                toolkit::discarded_line_mark(discarded, mark);
                queue_line(ens, mark, false);
            }
            continue;
        }
        ens_stdin_line(ens, line);
    }
    ens.stop_after_go.store(ens.go_lines_queued.load());
    ens.ens_stop.store(1);
    while (!push_line(ens.ens_stdin_queue, "quit", FullQueue::hold)) platform::sleep_ms(5);
}

namespace {

unsigned ens_stdin_reader_thread(void* argument) {
    ens_stdin_read(*static_cast<Ensemble*>(argument), stdin);
    return 0;
}

// BRISEL_JOURNAL, refused whole when longer than a path may be.
void form_journal(Ensemble& ens) {
    char value[4096];
    long length = platform::env_get("BRISEL_JOURNAL", value, sizeof value);
    JournalPathForm form;
    if (length >= static_cast<long>(sizeof value)) {
        form = ens_form_journal_path(nullptr, ens.ens_exe_dir, ens.pid, ens.journal.journal_path,
                                     sizeof ens.journal.journal_path);
        form = JournalPathForm::variable_too_long;
    } else {
        form = ens_form_journal_path(length >= 0 ? value : nullptr, ens.ens_exe_dir, ens.pid,
                                     ens.journal.journal_path, sizeof ens.journal.journal_path);
    }
    if (form == JournalPathForm::variable_too_long)
        ens_journal(ens, "BRISEL_JOURNAL trop long (%ld caracteres), journal par defaut", length);
}

void read_target(Ensemble& ens) {
    char value[64];
    long length = platform::env_get("BRISEL_CIBLE", value, sizeof value);
    if (length < 0) return;
    double target = ens.ens_target_seconds;
    TargetCheck check =
        length < static_cast<long>(sizeof value) ? ens_check_target(value, &target) : TargetCheck::refused;
    switch (check) {
        case TargetCheck::refused:
            ens_journal(ens, "BRISEL_CIBLE refuse : %.40s n'est pas un nombre, %.0f s garde", value,
                        ens.ens_target_seconds);
            return;
        case TargetCheck::raised:
        case TargetCheck::lowered:
            ens_journal(ens, "BRISEL_CIBLE %s hors des bornes (5 a 600), %.0f s retenu", value, target);
            break;
        case TargetCheck::accepted:
            break;
    }
    ens.ens_target_seconds = target;
}

}  // namespace

void ens_main(Ensemble& ens) {
    if (platform::executable_path(ens.ens_exe_path, sizeof ens.ens_exe_path) == 0)
        copy_cut(ens.ens_exe_path, sizeof ens.ens_exe_path, "brisel");
    ens_folder_of(ens.ens_exe_path, ens.ens_exe_dir, sizeof ens.ens_exe_dir);
    ens.pid = platform::process_id();
    char folder[kPathRoom + 16];
    std::snprintf(folder, sizeof folder, "%s/journaux", ens.ens_exe_dir);
    platform::make_folder(folder);
    form_journal(ens);
    read_target(ens);
    platform::set_unbuffered(stdout);
    ens.ens_stdin_queue.reset();
    platform::ThreadHandle reader = platform::thread_start(ens_stdin_reader_thread, &ens);
    platform::thread_detach(reader);
    char line[LineQueue::kLineRoom];
    for (;;) {
        if (!ens.ens_stdin_queue.pop(line)) {
            platform::sleep_ms(2);
            continue;
        }
        ens.lines_taken.fetch_add(1);
        if (ens_handle_line(ens, line)) platform::quit_process(0);
    }
}

}  // namespace brisel::ensemble
