// Judge start (kl_demarrer) and the listeners through which the engine's search thread
// hands its results to the bridge.
#include <algorithm>
#include <exception>
#include <optional>
#include <sstream>
#include <vector>

#include "judge/bridge.h"
#include "judge/bridge_state.h"
#include "kelno/engine/option_text.h"
#include "kelno/search/bitboard.h"
#include "kelno/search/position_keys.h"
#include "platform/process.h"

namespace judge {

JudgeBridgeState& bridge_state() {
    // Never destroyed: the engine's thread may still report while the process ends.
    static JudgeBridgeState* state = new JudgeBridgeState;
    return *state;
}

void release_engine() {
    JudgeBridgeState& s = bridge_state();
    delete s.engine;
    s.engine = nullptr;
    s.networks_ready = false;
    s.start_error.clear();
    s.start_note.clear();
}

void kl_on_network_message(std::string_view text) {
    JudgeBridgeState& s = bridge_state();
    s.network_messages.append(text);
    s.network_messages += '\n';
}

void kl_ignore_report(const kelno::InfoShort&) {}

void kl_ignore_iteration(const kelno::InfoIteration&) {}

void kl_on_full_info(const kelno::InfoFull& report) {
    JudgeBridgeState& s = bridge_state();
    std::lock_guard<std::mutex> hold(s.lock);
    if (!report.bound.empty() && report.depth > 1) return;  // a bound of a deeper iteration
    s.depth = report.depth;
    s.pv.assign(report.pv);
    const int v = report.score.value;
    switch (report.score.kind) {
        case kelno::ReportedScore::mate:
            s.mate_moves = v > 0 ? (v + 1) / 2 : v / 2;
            s.score_cp = 0;
            break;
        case kelno::ReportedScore::tablebase:
            s.score_cp = report.score.tablebase_win ? 20000 - v : -20000 - v;
            s.mate_moves = 0;
            break;
        default:
            s.score_cp = v;
            s.mate_moves = 0;
            break;
    }
}

void kl_on_best_move(std::string_view best, std::string_view /*ponder*/) {
    JudgeBridgeState& s = bridge_state();
    std::lock_guard<std::mutex> hold(s.lock);
    s.best_move.assign(best);
    s.done = true;
    s.done_signal.notify_all();
}

bool network_messages_report_failure(const std::string& messages) {
    std::istringstream lines(messages);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("ERROR", 0) == 0) return true;
    return false;
}

void copy_bounded(const std::string& text, char* out, int room) {
    if (out == nullptr || room <= 0) return;
    const std::size_t n = std::min(text.size(), std::size_t(room - 1));
    text.copy(out, n);
    out[n] = '\0';
}

namespace {

// The environment variable's value, whatever its length; nothing when it is unset.
std::optional<std::string> environment_value(const char* name) {
    std::vector<char> buffer(1100);
    long length = platform::env_get(name, buffer.data(), buffer.size());
    if (length < 0) return std::nullopt;
    if (std::size_t(length) >= buffer.size()) {
        buffer.resize(std::size_t(length) + 1);
        length = platform::env_get(name, buffer.data(), buffer.size());
        if (length < 0) return std::nullopt;
    }
    return std::string(buffer.data());
}

bool start_engine(const char* program_path, int hash_mb) {
    JudgeBridgeState& s = bridge_state();
    kelno::bitboard_tables_init();
    kelno::position_keys_init();
    s.engine = new kelno::Engine(std::string(program_path != nullptr ? program_path : ""));
    kelno::Engine& engine = *s.engine;

    engine.set_network_check_listener(kl_on_network_message);
    kelno::apply_setoption_text(engine.options_map(), "name Threads value 1");
    kelno::apply_setoption_text(engine.options_map(), "name Hash value " + std::to_string(hash_mb));
    engine.set_no_moves_listener(kl_ignore_report);
    engine.set_iteration_listener(kl_ignore_iteration);
    engine.set_full_info_listener(kl_on_full_info);
    engine.set_best_move_listener(kl_on_best_move);

    if (const std::optional<std::string> folder = environment_value("KELNO_RESEAUX")) {
        // A network the folder does not give is refused by its option, and the built-in
        // network stays: the judge still judges, and the start says so in one line.
        std::vector<std::string> refused;
        engine.options_map().set_message_listener([&refused](const std::optional<std::string>& message) {
            if (message) refused.push_back(*message);
        });
        kelno::apply_setoption_text(engine.options_map(),
                                    "name EvalFile value " + *folder + "/" + kelno::big_network_default_name);
        kelno::apply_setoption_text(engine.options_map(), "name EvalFileSmall value " + *folder + "/" +
                                                              kelno::small_network_default_name);
        engine.options_map().set_message_listener({});
        if (!refused.empty())
            s.start_note = "KELNO_RESEAUX " + *folder + " : " + std::to_string(refused.size()) +
                           " reseau(x) illisible(s), reseaux integres utilises";
    }

    // The check that does not end the process: the ensemble's machines run on their own
    // threads by now, and a networks folder that does not hold our files is a reported
    // failure, not the end of the program.
    engine.check_networks_text();
    s.networks_ready = !network_messages_report_failure(s.network_messages);
    if (!s.networks_ready) s.start_error = s.network_messages;
    return s.networks_ready;
}

}  // namespace

}  // namespace judge

bool kl_demarrer(const char* program_path, int hash_mb, char* err, int err_len) {
    judge::JudgeBridgeState& s = judge::bridge_state();
    bool ready = false;
    if (s.engine != nullptr) {
        ready = s.networks_ready;  // started already: the first start's verdict stands
    } else {
        try {
            ready = judge::start_engine(program_path, hash_mb);
        } catch (const std::exception& e) {
            s.networks_ready = false;
            s.start_error = std::string("Kelno: ") + e.what();
        }
    }
    judge::copy_bounded(ready ? s.start_note : s.start_error, err, err_len);
    return ready;
}
