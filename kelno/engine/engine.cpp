// Engine construction, its twenty options and their change actions.
#include "kelno/engine/engine.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sstream>
#include <thread>

#include "kelno/engine/console.h"
#include "kelno/engine/debug_log.h"
#include "kelno/engine/process_texts.h"
#include "kelno/engine/tablebase_registry.h"
#include "kelno/engine/tablebase_root.h"
#include "kelno/eval/network_console.h"
#include "platform/files.h"

namespace kelno {

namespace NNUE = Kelno::Eval::NNUE;
using Kelno::Eval::NumaConfig;
using Kelno::Eval::NumaDetectionPolicy;

namespace {

// The loader looks for the name as given and then in the program's folder; only a regular
// file is read there. When what it found is no file, the refusal says so.
bool names_no_regular_file(const std::string& program_folder, const std::string& asked) {
    for (const std::string& path : {asked, program_folder + asked}) {
        const platform::RegularFileProblem problem = platform::regular_file_problem(path.c_str(), "rb");
        if (problem == platform::regular_file_ok) return false;
        if (problem == platform::regular_file_not_regular) return true;
    }
    return false;
}

std::string network_refused_text(const char* option, const std::string& asked, std::string_view kept,
                                 const std::string& program_folder) {
    const char* why = names_no_regular_file(program_folder, asked) ? "it is not a regular file"
                                                                   : "no network can be read under that name";
    return std::string(option) + " " + asked + " refused: " + why + "; " + std::string(kept) + " stays in use";
}

std::size_t system_threads() {
    return std::size_t(std::max<std::uint64_t>(Kelno::Eval::startup_values().system_thread_count, 1));
}

// A 64-byte-aligned block holding an unloaded network pair (default names, "None" as the
// current names), released again once the replicas are built from it.
struct NetworksBlock {
    NNUE::Networks* networks;
    NetworksBlock()
        : networks(new (::operator new (sizeof(NNUE::Networks), std::align_val_t{64})) NNUE::Networks(
              NNUE::Networks::default_big_info(), NNUE::Networks::default_small_info())) {}
    explicit NetworksBlock(const NNUE::Networks& source)
        : networks(
              static_cast<NNUE::Networks*>(::operator new (sizeof(NNUE::Networks), std::align_val_t{64}))) {
        std::memcpy(static_cast<void*>(networks), &source, sizeof(NNUE::Networks));
    }
    ~NetworksBlock() { ::operator delete (networks, std::align_val_t{64}); }
    NetworksBlock(const NetworksBlock&) = delete;
    NetworksBlock& operator=(const NetworksBlock&) = delete;
};

}  // namespace

int max_threads() {
    static const int value = int(std::max<std::size_t>(4 * system_threads(), 1024));
    return value;
}

Engine::Engine(std::optional<std::string> program_path)
    : program_folder_(program_path ? program_directory(*program_path) : std::string()),
      numa_context_(NumaConfig::detect_system_nodes(NumaDetectionPolicy::bundled_l3_domains(32), true)),
      states_(std::make_unique<StateList>(1)),
      networks_(numa_context_, *NetworksBlock().networks) {
    position_.set_from_fen(start_fen, false, &states_->back());
    // The evaluation's own console lines (the network export) keep to the engine's lock.
    NNUE::set_console_writer([](std::string_view line) { console_write_line(line.data(), line.size()); });
    add_options();
    load_networks();
    rebuild_threads();
    threads_.tablebase_probes = Tablebases::installed_probes();
    tablebase_board_lines = Tablebases::write_board_tablebase_lines;
}

Engine::~Engine() {
    stop_search();
    wait_until_search_done();
}

void Engine::add_options() {
    using Message = std::optional<std::string>;
    options_.add_option("Debug Log File",
                        Option("", [](const Option& o) -> Message { return start_debug_log(o.as_text()); }));
    options_.add_option("NumaPolicy", Option("auto", [this](const Option& o) -> Message {
                            if (const Message refused = apply_numa_policy(o.as_text())) return refused;
                            return numa_information_text() + "\n" + thread_allocation_text();
                        }));
    // A thread count whose search memory the system will not give is refused before the
    // pool is torn down: the previous count stays, instead of a process end.
    options_.add_option("Threads", Option(1, 1, max_threads(), [this](const Option& o) -> Message {
                            if (!search_memory_available(std::size_t(o.as_int()))) {
                                o.refuse_value();
                                return "Threads " + o.as_text() + " refused: not enough memory for " +
                                       o.as_text() + " search threads; " +
                                       std::to_string(threads_.thread_count()) + " kept";
                            }
                            rebuild_threads();
                            return thread_allocation_text();
                        }));
    options_.add_option("Hash", Option(16, 1, 33554432, [this](const Option& o) -> Message {
                            return resize_transposition_table(std::size_t(o.as_int()));
                        }));
    options_.add_option("Clear Hash", Option(OptionAction([this](const Option&) -> Message {
                            reset_search_state();
                            return std::nullopt;
                        })));
    options_.add_option("Ponder", Option(false));
    options_.add_option("MultiPV", Option(1, 1, 256));
    options_.add_option("Skill Level", Option(20, 0, 20));
    options_.add_option("Move Overhead", Option(10, 0, 5000));
    options_.add_option("nodestime", Option(0, 0, 10000));
    options_.add_option("UCI_Chess960", Option(false));
    options_.add_option("UCI_LimitStrength", Option(false));
    options_.add_option("UCI_Elo", Option(1320, 1320, 3190));
    options_.add_option("UCI_ShowWDL", Option(false));
    options_.add_option("SyzygyPath", Option("", [](const Option& o) -> Message {
                            Tablebases::tablebase_scan_paths(o.as_text());
                            return std::nullopt;
                        }));
    options_.add_option("SyzygyProbeDepth", Option(1, 1, 100));
    options_.add_option("Syzygy50MoveRule", Option(true));
    options_.add_option("SyzygyProbeLimit", Option(7, 0, 7));
    // A network that cannot be loaded is refused when its option is set: the network in
    // use and the option's value stay, so no later search meets a missing network.
    options_.add_option("EvalFile", Option(big_network_default_name, [this](const Option& o) -> Message {
                            if (load_big_network(o.as_text())) return std::nullopt;
                            o.refuse_value();
                            return network_refused_text(
                                "EvalFile", o.as_text(),
                                networks_.primary().big.file_info.current_name.view(), program_folder_);
                        }));
    options_.add_option(
        "EvalFileSmall", Option(small_network_default_name, [this](const Option& o) -> Message {
            if (load_small_network(o.as_text())) return std::nullopt;
            o.refuse_value();
            return network_refused_text("EvalFileSmall", o.as_text(),
                                        networks_.primary().small.file_info.current_name.view(),
                                        program_folder_);
        }));
}

}  // namespace kelno
