// brisel-machine <folder>: runs one machine unit as a standalone UCI engine on standard
// input and output, with the same code the ensemble runs on its pipes.
#include <cstdio>
#include <cstring>

#include "machines/common/unit_interface.h"

int main(int argc, char** argv) {
    const brisel::machines::UnitInterface* unit = argc == 2 ? brisel::machines::find_unit(argv[1]) : nullptr;
    if (unit == nullptr) {
        std::fprintf(stderr, "usage: brisel-machine <machine>\n%s%s%smachines built in:",
                     argc == 2 ? "unknown machine: " : "", argc == 2 ? argv[1] : "", argc == 2 ? "\n" : "");
        for (int i = 0; i < brisel::machines::kUnitCount; ++i) {
            const brisel::machines::UnitInterface* u = brisel::machines::unit_at(i);
            if (u)
                std::fprintf(stderr, " %s%s", u->folder, u->firmware_present() ? "" : " (firmware absent)");
        }
        std::fprintf(stderr, "\n");
        return 2;
    }
    *unit->machine_in = stdin;
    *unit->machine_out = stdout;
    char* unit_argv[] = {argv[0], nullptr};
    return unit->main(1, unit_argv);
}
