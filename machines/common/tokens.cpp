/*
 * Cuts a line into words by writing into the line itself, so the tokens last only as long as its
 * buffer.
 */
#include "machines/common/tokens.h"

namespace brisel::machines {

int split_tokens(char* line, char** tokens, int room, int* dropped) {
    int n = 0, extra = 0;
    char* p = line;
    for (;;) {
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '\0') break;
        char* start = p;
        while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
        // Noted before the cut below, which would make every word look like the last.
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

}  // namespace brisel::machines
