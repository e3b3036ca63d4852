// Entry point of the ensemble engine. Until the ensemble proper is wired in, it answers
// the handshake so that a UCI interface can already start it.
#include <cstdio>
#include <iostream>
#include <string>

int main() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "uci") {
            std::fputs("id name Quorvelle Brisel RT QZ UCI\nuciok\n", stdout);
        } else if (line == "isready") {
            std::fputs("readyok\n", stdout);
        } else if (line == "quit") {
            break;
        }
    }
    return 0;
}
