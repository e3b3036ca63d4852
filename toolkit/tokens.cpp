/*
 * Walks the line once, cutting behind each token that still has room and only counting the others.
 */
#include "toolkit/tokens.h"

#include <cstring>

namespace toolkit {

int split_tokens(char* line, char** tokens, int room, int* dropped, const char* separators) {
    const auto separator = [separators](char c) {
        // strchr also finds the terminating zero, so without the first test the scan would run
        // past the line's end.
        return c != '\0' && std::strchr(separators, c) != nullptr;
    };
    int n = 0, extra = 0;
    char* p = line;
    for (;;) {
        while (separator(*p)) ++p;
        if (*p == '\0') break;
        char* start = p;
        while (*p != '\0' && !separator(*p)) ++p;
        // Noted before the cut, which makes a separator look like the end.
        const bool last = *p == '\0';
        if (n < room) {
            *p = '\0';
            tokens[n++] = start;
        } else {
            ++extra;
        }
        if (last) break;
        ++p;
    }
    if (dropped) *dropped = extra;
    return n;
}

}  // namespace toolkit
