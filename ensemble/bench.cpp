// ensemble_bench: the ensemble's own time per move (position reading, time plan, drains,
// vote, report and journal), beside the time it gives the machines and the judge. Plays
// self-play moves with no machine present and with one stand-in machine that answers at
// once, and prints one figure per line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "ensemble/command_loop.h"
#include "ensemble/ensemble.h"
#include "ensemble/standin/standin_machines.h"

namespace {

using namespace brisel::ensemble;

double g_judge_seconds = 0.0;

// The judge the ensemble has while the bridge gives none, timed.
int timed_no_judge(const char*, const char*, const char*, int, char*, std::int32_t*, std::int32_t*,
                   std::int32_t*, char*, int) {
    double t0 = ens_now();
    int result = 0;
    g_judge_seconds += ens_now() - t0;
    return result;
}

void discard_line(void* context, const char*) { ++*static_cast<long*>(context); }

struct Figures {
    double overhead_ms = 0.0;
    int moves = 0;
};

Figures measure(bool with_machine, int moves) {
    standin::Script script;
    script.sends_info = true;
    standin::set_all_scripts(script);
    const brisel::machines::UnitInterface* units[kMachineCount] = {};
    if (with_machine) units[0] = standin::unit(0);
    Ensemble& ens = *ens_create(units);
    static long lines = 0;
    ens.out.write_line = discard_line;
    ens.out.context = &lines;
    ens.judge.start = nullptr;
    ens.judge.judge = timed_no_judge;
    std::string journal = (std::filesystem::temp_directory_path() /
                           (std::string("ensemble_bench_") + (with_machine ? "1" : "0") + ".txt"))
                              .string();
    std::remove(journal.c_str());
    ens.journal.set_path(journal.c_str());
    ens_handle_line(ens, "isready");

    Figures f;
    std::string game = "position startpos moves";
    int plies = 0;
    double total = 0.0;
    for (int i = 0; i < moves; ++i) {
        ens_handle_line(ens, game.c_str());
        g_judge_seconds = 0.0;
        double t0 = ens_now();
        ens_handle_line(ens, "go movetime 1000");
        double took = ens_now() - t0;
        double machines = 0.0;
        for (const MachineEntry& e : ens.machine_table) machines += e.seconds;
        total += took - machines - g_judge_seconds;
        ++f.moves;
        const char* chosen = ens.go.chosen;
        if (chosen[0] == '\0' || ++plies >= 120) {  // game over or long enough: a new one
            ens_handle_line(ens, "ucinewgame");
            game = "position startpos moves";
            plies = 0;
        } else {
            game += std::string(" ") + chosen;
        }
    }
    f.overhead_ms = total / f.moves * 1000.0;
    std::remove(journal.c_str());
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    int moves = argc > 1 ? std::atoi(argv[1]) : 300;
    if (moves <= 0) moves = 300;
    Figures none = measure(false, moves);
    Figures one = measure(true, moves);
    std::printf("ensemble overhead, no machine: %.3f ms/move\n", none.overhead_ms);
    std::printf("ensemble overhead, one stand-in machine: %.3f ms/move\n", one.overhead_ms);
    std::printf("moves measured: %d per case\n", none.moves);
    std::fflush(stdout);
    std::_Exit(0);  // the stand-in's threads run on; end without waiting for them
}
