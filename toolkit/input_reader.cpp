// The input queue's operations on a unit and the reader thread that fills it.
#include "toolkit/input_reader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/process.h"
#include "toolkit/front_end_unit.h"

namespace toolkit {

namespace {

bool is_white_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Removes white space from the end of the line, then returns the line past the white
// space at its start.
char* trim(char* line) {
    std::size_t length = std::strlen(line);
    while (length > 0 && is_white_space(line[length - 1])) line[--length] = '\0';
    char* start = line;
    while (*start != '\0' && is_white_space(*start)) ++start;
    return start;
}

// A line whose first word is exactly "go": the main answers each with one "bestmove".
bool is_go_command(const char* line) { return first_word_is(line, "go"); }

// The mark's first character, followed by the command's letter and the line's length.
constexpr char discarded_line_mark_start = '\n';

}  // namespace

bool first_word_is(const char* line, const char* word) {
    const std::size_t n = std::strlen(word);
    return std::strncmp(line, word, n) == 0 && (line[n] == '\0' || line[n] == ' ' || line[n] == '\t');
}

bool is_quit_command(const char* line) { return first_word_is(line, "quit"); }

DiscardedCommand discarded_line_command(const char* start) {
    while (*start != '\0' && is_white_space(*start)) ++start;
    if (first_word_is(start, "position")) return DiscardedCommand::position;
    if (first_word_is(start, "go")) return DiscardedCommand::go;
    return DiscardedCommand::other;
}

DiscardedMark discarded_line(const char* start, std::size_t length, LineRead read) {
    DiscardedMark line;
    line.command = discarded_line_command(start);
    line.length = length;
    if (read == LineRead::with_nul) line.nul_at = std::strlen(start) + 1;
    return line;
}

void discarded_line_notice(const DiscardedMark& line, int line_room, char (&text)[discarded_line_notice_room]) {
    if (line.nul_at > 0)
        std::snprintf(text, sizeof text, nul_line_text, line.length, line.nul_at);
    else
        std::snprintf(text, sizeof text, discarded_line_text, line.length, line_room - 1);
}

void discarded_line_mark(const DiscardedMark& line, char (&mark)[discarded_line_mark_room]) {
    std::snprintf(mark, sizeof mark, "%c%c%llu:%llu", discarded_line_mark_start, static_cast<char>(line.command),
                  line.length, line.nul_at);
}

DiscardedMark discarded_line_of_mark(const char* line) {
    DiscardedMark mark;
    if (line[0] != discarded_line_mark_start) return mark;
    const char letter = line[1];
    if (letter != static_cast<char>(DiscardedCommand::position) && letter != static_cast<char>(DiscardedCommand::go))
        return mark;
    char* end = nullptr;
    const unsigned long long length = std::strtoull(line + 2, &end, 10);
    if (length == 0 || *end != ':') return mark;
    mark.length = length;
    mark.nul_at = std::strtoull(end + 1, nullptr, 10);
    mark.command = static_cast<DiscardedCommand>(letter);
    return mark;
}

LineRead read_input_line(std::FILE* in, char* buffer, int room, std::size_t* length) {
    if (in == nullptr || room < 2) return LineRead::end;
    // Read a character at a time and counted, not by fgets and strlen: a NUL byte inside a
    // line must not make it look shorter than it is, or its tail would run as a line.
    const std::size_t keep = static_cast<std::size_t>(room) - 1;
    std::size_t total = 0;  // characters of the line, its newline not counted
    int c = EOF;
    while ((c = std::fgetc(in)) != EOF && c != '\n') {
        if (total < keep) buffer[total] = static_cast<char>(c);
        ++total;
    }
    if (c == EOF && total == 0) return LineRead::end;
    if (total > keep) {
        buffer[keep] = '\0';
        if (length != nullptr) *length = total;
        return LineRead::too_long;
    }
    std::size_t used = total;
    if (c == '\n' && used < keep) buffer[used++] = '\n';
    buffer[used] = '\0';
    if (std::memchr(buffer, '\0', total) != nullptr) {
        if (length != nullptr) *length = total;
        return LineRead::with_nul;
    }
    return LineRead::line;
}

bool wait_for_main_after_quit(const std::atomic<std::int64_t>& lines_taken, std::int64_t quit_line,
                              const std::atomic<std::int32_t>* busy) {
    constexpr int step_ms = 10;
    std::int64_t seen = lines_taken.load();
    int idle_ms = 0;
    while (idle_ms < quit_grace_ms) {
        if (seen >= quit_line) return true;
        platform::sleep_ms(step_ms);
        std::int64_t now = lines_taken.load();
        if (now != seen || (busy != nullptr && busy->load() != 0)) {
            seen = now;
            idle_ms = 0;
        } else {
            idle_ms += step_ms;
        }
    }
    return lines_taken.load() >= quit_line;
}

int FrontEndUnit::input_queue_init(platform::ThreadEntry reader) {
    if (reader == nullptr) reader = &FrontEndUnit::input_reader_thread;
    reader_thread_ = platform::thread_start(reader, this);
    if (reader_thread_.value == 0) {
        journal_write("lecteur d'entree : le fil ne demarre pas");
        return 0;
    }
    return 1;
}

int FrontEndUnit::input_queue_push(const char* text) {
    if (queue.try_push(text)) {
        lines_pushed.fetch_add(1);
        return 1;
    }
    journal_write("file d'entree pleine (%d lignes et %llu en attente) : ligne refusee : %.200s",
                  input_queue_slots, static_cast<unsigned long long>(LineBacklog::max_lines), text);
    reader_send("info string file d'entree pleine : ligne refusee : %.200s", text);
    return 0;
}

void FrontEndUnit::input_queue_pop() {
    for (;;) {
        queue.take(command);
        lines_taken.fetch_add(1);
        const DiscardedMark mark = discarded_line_of_mark(command);
        const bool position = mark.command == DiscardedCommand::position;
        discarded_position_length = position ? mark.length : 0;
        discarded_position_nul_at = position ? mark.nul_at : 0;
        const char* nul = mark.nul_at > 0 ? " avec un octet nul" : "";
        if (mark.command == DiscardedCommand::go) {
            begin_go("");
            journal_write("< go (ligne de %llu caracteres%s, ignoree)", mark.length, nul);
            uci_send("bestmove 0000");
            continue;
        }
        if (position) {
            std::snprintf(command, sizeof command, "position");
            journal_write("< position (ligne de %llu caracteres%s, ignoree)", mark.length, nul);
            return;
        }
        if (is_go_command(command)) begin_go(command);
        journal_write("< %s", command);
        return;
    }
}

void FrontEndUnit::reader_saw_stop() {
    go_lines_at_stop.store(go_lines_queued.load());
    stop_or_quit_flag.store(1);
    stop_flag.store(1);
}

void FrontEndUnit::begin_go(const char* line) {
    ++go_lines_taken;
    go_infinite_flag.store(hold_infinite_bestmove && std::strstr(line, "infinite") != nullptr ? 1 : 0);
    stop_flag.store(0);
    stop_or_quit_flag.store(0);
    // Looked at after the clearing: a "stop" the reader takes in between sets the flags
    // again itself.
    if (stop_read_after_go()) {
        stop_or_quit_flag.store(1);
        stop_flag.store(1);
    }
}

void FrontEndUnit::discard_line(const DiscardedMark& line) {
    char notice[discarded_line_notice_room];
    discarded_line_notice(line, input_line_room, notice);
    journal_write("%s", notice);
    reader_send("info string %s", notice);
    if (line.command == DiscardedCommand::other) return;
    char mark[discarded_line_mark_room];
    discarded_line_mark(line, mark);
    // The "bestmove" the main answers a discarded "go" with is counted like any other.
    const bool go = line.command == DiscardedCommand::go;
    if (go) go_lines_queued.fetch_add(1);
    if (!input_queue_push(mark) && go) go_lines_queued.fetch_sub(1);
}

unsigned FrontEndUnit::input_reader_thread(void* argument) {
    auto* unit = static_cast<FrontEndUnit*>(argument);
    char* buffer = unit->reader_line;
    for (;;) {
        std::size_t length = 0;
        LineRead read = read_input_line(unit->streams.machine_in, buffer, input_line_room, &length);
        if (read == LineRead::end) {
            unit->reader_saw_stop();
            // The main must see the end, so this one push waits for room.
            while (!unit->queue.try_push("quit")) platform::sleep_ms(5);
            unit->lines_pushed.fetch_add(1);
            return 0;
        }
        if (read != LineRead::line) {
            unit->discard_line(discarded_line(buffer, length, read));
            continue;
        }
        char* line = trim(buffer);
        // A "go" touches no flag here: the main may still be serving the "go" before it,
        // which a "stop" just read must still stop (begin_go, when the main takes it).
        // "stop" is read by its first word, as the main reads every command ("stop now").
        if (first_word_is(line, "stop")) {
            unit->reader_saw_stop();
        } else if (is_quit_command(line)) {
            // A running search stops at once; the lines before the "quit" are still
            // answered, then the main ends the process on it. A main that does not get
            // there is not waited for long.
            unit->reader_saw_stop();
            while (!unit->queue.try_push(line)) platform::sleep_ms(5);
            if (wait_for_main_after_quit(unit->lines_taken, unit->lines_pushed.fetch_add(1) + 1, nullptr))
                return 0;
            unit->journal_write("quit : le fil principal ne l'a pas atteint en %d ms, fin du processus",
                                quit_grace_ms);
            platform::quit_process(0, unit->streams.machine_out);
        } else if (std::strcmp(line, "isready") == 0 && unit->search_running()) {
            // The main is busy with a search; the reader answers for it at once.
            unit->journal_write("< isready");
            unit->reader_send("readyok");
            continue;
        }
        // Counted before the push, so that the main's "bestmove" never finds it uncounted.
        const bool go = is_go_command(line);
        if (go) unit->go_lines_queued.fetch_add(1);
        if (!unit->input_queue_push(line) && go) unit->go_lines_queued.fetch_sub(1);
    }
}

void FrontEndUnit::input_reader_join() {
    platform::thread_join(reader_thread_);
    reader_thread_ = platform::ThreadHandle{};
}

}  // namespace toolkit
