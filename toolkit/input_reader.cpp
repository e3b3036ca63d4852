// The input queue's operations on a unit and the reader thread that fills it.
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

}  // namespace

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
    if (queue.try_push(text)) return 1;
    journal_write("file d'entree pleine (%d lignes) : ligne perdue : %s", input_queue_slots, text);
    return 0;
}

void FrontEndUnit::input_queue_pop() {
    queue.take(command);
    journal_write("< %s", command);
}

unsigned FrontEndUnit::input_reader_thread(void* argument) {
    auto* unit = static_cast<FrontEndUnit*>(argument);
    char* buffer = unit->reader_line;
    for (;;) {
        if (unit->streams.machine_in == nullptr ||
            std::fgets(buffer, input_line_room, unit->streams.machine_in) == nullptr) {
            unit->stop_or_quit_flag.store(1);
            unit->stop_flag.store(1);
            // The main must see the end, so this one push waits for room.
            while (!unit->queue.try_push("quit")) platform::sleep_ms(5);
            return 0;
        }
        std::size_t length = std::strlen(buffer);
        if (length == input_line_room - 1 && buffer[length - 1] != '\n')
            unit->journal_write(
                "ligne recue de plus de %d caracteres : coupee, la suite arrive comme ligne suivante",
                input_line_room - 1);
        char* line = trim(buffer);
        if (line[0] == 'g' && line[1] == 'o') {
            unit->stop_flag.store(0);
            unit->go_infinite_flag.store(std::strstr(line, "infinite") != nullptr ? 1 : 0);
            unit->stop_or_quit_flag.store(0);
        }
        if (std::strcmp(line, "stop") == 0) {
            unit->stop_or_quit_flag.store(1);
            unit->stop_flag.store(1);
        } else if (std::strcmp(line, "quit") == 0) {
            unit->stop_or_quit_flag.store(1);
            unit->journal_write("< quit");
            platform::quit_process(0, unit->streams.machine_out);
        }
        unit->input_queue_push(line);
    }
}

void FrontEndUnit::input_reader_join() {
    platform::thread_join(reader_thread_);
    reader_thread_ = platform::ThreadHandle{};
}

}  // namespace toolkit
