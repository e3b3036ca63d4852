/*
 * Answers the UCI handshake from one stream to another, line by line, until "quit" or the end of
 * the input. It keeps no state between lines, and a line too long for the buffer is handled in
 * pieces, each as a line of its own.
 */
#include "ensemble/handshake.h"

#include <cstring>

#include "toolkit/input_queue.h"

namespace ensemble {

int serve_handshake(std::FILE* in, std::FILE* out) {
    char line[toolkit::input_line_room];
    while (std::fgets(line, sizeof line, in) != nullptr) {
        std::size_t length = std::strlen(line);
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r' || line[length - 1] == ' ' ||
                              line[length - 1] == '\t'))
            line[--length] = '\0';
        const char* command = line;
        while (*command == ' ' || *command == '\t') ++command;
        if (std::strcmp(command, "uci") == 0) {
            std::fputs("id name Quorvelle Brisel RT QZ UCI\nuciok\n", out);
        } else if (std::strcmp(command, "isready") == 0) {
            std::fputs("readyok\n", out);
        } else if (std::strcmp(command, "quit") == 0) {
            break;
        }
        // The interface waits for these answers, so they must not stay in the stream's buffer.
        std::fflush(out);
    }
    std::fflush(out);
    return 0;
}

}  // namespace ensemble
