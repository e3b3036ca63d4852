// Entry point of the ensemble engine. Until the ensemble proper is wired in, it answers
// the handshake so that a UCI interface can already start it.
#include <cstdio>

#include "ensemble/handshake.h"
#include "platform/process.h"

int main() {
    platform::set_unbuffered(stdout);
    return ensemble::serve_handshake(stdin, stdout);
}
