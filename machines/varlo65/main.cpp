#include "machines/varlo65/main.h"

#include <cstring>

#include "machines/common/real_clock.h"
#include "machines/common/safety_move.h"
#include "machines/common/uci_main.h"
#include "machines/varlo65/firmware.h"
#include "machines/varlo65/machine.h"
#include "machines/varlo65/play.h"
#include "machines/varlo65/power_on.h"
#include "machines/varlo65/unit_io.h"
#include "platform/process.h"
#include "platform/threads.h"
#include "toolkit/input_reader.h"
#include "toolkit/tokens.h"

namespace brisel::varlo65 {
namespace {

constexpr double kBudgetMargin = 0.03;
constexpr double kBudgetFloor = 0.02;
constexpr const char* kUnreadable = "info string position recue illisible ou coup illegal";
constexpr const char* kFallbackInfo =
    "info string coup de secours : la machine ne donne pas de coup (partie qu'elle declare terminee, ou "
    "panne ; "
    "voir le journal)";

int started() { return varlo_front().started; }

const machines::UnitDescription& description() {
    static const machines::UnitDescription unit{
        .io = &varlo_io(),
        .id_name = "id name Quorvelle Varlo65 C + HG440 v19b QZ UCI",
        .id_author = "id author auteur du programme de la machine (Quorvelle)",
        .option_line =
            "option name Vitesse type combo default maximum var x1 var x2 var x3.66 var x4 var x5 "
            "var x10 var x20 var x50 var x100 var maximum",
        .journal_variable = "VARLO_JOURNAL",
        .speed_variable = "VARLO_VITESSE",
        .rom_variable = "VARLO_ROM",
        .rom_path = &varlo_rom_path(),
        .speed = &varlo_front().speed,
        .read_speed_option = machines::speed_from_option,
        .read_speed_environment = machines::speed_from_option,
        .speed_journal = "vitesse : %s",
        .speed_max_word = "maximum",
        .speed_clamp_journal = "vitesse %s hors bornes : ramenee a %.4f",
        .position = varlo_front().received.parts(),
        .budget_margin = kBudgetMargin,
        .budget_floor = kBudgetFloor,
        .reset = varlo_front_reset,
        .start = varlo_start,
        .powered_on = started,
        .new_game = nullptr,
        .play = nullptr,
        .retry = nullptr,
        .clear_in_step = nullptr,
        .fallback = machines::FallbackRule::kSafety,
        .fallback_info = kFallbackInfo,
        .before_answer = nullptr,
        .unreadable_info = kUnreadable,
        .firmware = &varlo_firmware_slot(),
        .absent_info = nullptr,
        .reader = varlo_input_reader_thread,
    };
    return unit;
}

bool is_white_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char* trim(char* line) {
    size_t length = std::strlen(line);
    while (length > 0 && is_white_space(line[length - 1])) line[--length] = '\0';
    while (*line != '\0' && is_white_space(*line)) ++line;
    return line;
}

// The last step of every answer with a move: the interpreter's use journalled, the hold of
// an infinite search until a "stop" read after this "go", then "bestmove".
void answer(const toolkit::RulesMove& move, bool infinite) {
    VarloMachine& m = g_varlo;
    machines::journal_interpreter_use(varlo_io(), m.interp_passages, m.interp_instructions);
    m.interp_passages = m.interp_instructions = 0;
    if (infinite)
        while (!varlo_stop_requested()) platform::sleep_ms(5);
    char text[toolkit::rules_move_text_room];
    toolkit::rules_move_text(&move, text);
    varlo_io().uci_send("bestmove %s", text);
}

// The fallback's info line is left out after the absent image's, which says it already.
void fallback(const VarloGo& go, bool infinite, bool with_info = true) {
    const toolkit::RulesMove& move =
        go.legal[machines::safety_move_index(go.board, go.legal, go.legal_count)];
    char text[toolkit::rules_move_text_room];
    toolkit::rules_move_text(&move, text);
    varlo_io().journal_write("COUP DE SECOURS %s", text);
    if (with_info) varlo_io().uci_send("%s", kFallbackInfo);
    answer(move, infinite);
}

void serve_go(char* const* tokens, int n) {
    VarloFront& f = varlo_front();
    const char* args[machines::kGoArgumentRoom];
    const int arg_count = machines::go_arguments(tokens, n, args, machines::kGoArgumentRoom);
    bool infinite = false;
    for (int i = 1; i < n; ++i) infinite = infinite || std::strcmp(tokens[i], "infinite") == 0;
    static VarloGo go;
    go = VarloGo{};
    go.t0 = machines::real_seconds();
    if (!f.started) varlo_start();

    // A line refused at "position" (too long to read, too many words or moves) is answered
    // as every unit answers it.
    if (machines::answer_refused_position(description())) return;
    const auto& received = f.received;
    bool readable = !machines::fen_unreadable(received);
    machines::received_start_board(received, &go.setup_board);
    go.board = go.setup_board;
    if (readable) readable = machines::received_play_moves(received, &go.board) < 0;
    const double limit = machines::move_limit_seconds(args, arg_count, go.board.side != 0);
    go.budget = machines::thinking_seconds(varlo_budget(args, arg_count, go.board.side != 0), limit);
    if (!readable) {
        varlo_io().uci_send("%s", kUnreadable);
        varlo_io().uci_send("bestmove 0000");
        return;
    }
    go.legal_count = toolkit::rules_generate_moves(&go.board, go.legal);
    if (go.legal_count == 0) {
        varlo_io().uci_send("bestmove 0000");
        return;
    }
    if (!f.started) {
        fallback(go, infinite, varlo_firmware_slot().present());
        return;
    }
    toolkit::RulesMove move{};
    varlo_io().answer_due = machines::answer_due_time(go.t0, go.budget, kBudgetMargin, limit);
    const bool moved = varlo_set_up(go) != SetUp::kFailed && varlo_search(go, &move);
    machines::journal_answer_time(varlo_io(), go.t0);
    if (moved) {
        for (int i = 0; i < go.legal_count; ++i) {
            if (go.legal[i] == move) {
                answer(move, infinite);
                return;
            }
        }
    }
    fallback(go, infinite);
}

}  // namespace

double varlo_budget(const char* const* args, int arg_count, bool white_to_move) {
    return machines::move_budget_seconds(args, arg_count, white_to_move, kBudgetMargin, kBudgetFloor);
}

unsigned varlo_input_reader_thread(void* argument) {
    auto* unit = static_cast<toolkit::FrontEndUnit*>(argument);
    char* buffer = unit->reader_line;
    for (;;) {
        size_t length = 0;
        const toolkit::LineRead read =
            toolkit::read_input_line(unit->streams.machine_in, buffer, toolkit::input_line_room, &length);
        if (read == toolkit::LineRead::end) {
            unit->reader_saw_stop();
            while (!unit->queue.try_push("quit")) platform::sleep_ms(5);
            unit->lines_pushed.fetch_add(1);
            return 0;
        }
        if (read != toolkit::LineRead::line) {
            unit->discard_line(toolkit::discarded_line(buffer, length, read));
            continue;
        }
        char* line = trim(buffer);
        // "go", "stop" and "quit" as the line's first word, as the main reads a command. The
        // flags are the main's to clear when it takes the "go" (begin_go): the search before
        // it may still have a "stop" to see.
        const bool go = toolkit::first_word_is(line, "go");
        const bool quit = toolkit::is_quit_command(line);
        if (toolkit::first_word_is(line, "stop") || quit) unit->reader_saw_stop();
        if (quit) {
            // The search stops; the lines before the "quit" are answered, then the main
            // ends on it. A main that does not get there is not waited for long.
            while (!unit->queue.try_push(line)) platform::sleep_ms(5);
            if (toolkit::wait_for_main_after_quit(unit->lines_taken, unit->lines_pushed.fetch_add(1) + 1,
                                                  nullptr))
                return 0;
            unit->journal_write("quit : le fil principal ne l'a pas atteint en %d ms, fin du processus",
                                toolkit::quit_grace_ms);
            platform::quit_process(0, unit->streams.machine_out);
        }
        if (std::strcmp(line, "isready") == 0 && unit->search_running()) {
            unit->journal_write("< isready");
            unit->reader_send("readyok");
            continue;
        }
        if (go) unit->go_lines_queued.fetch_add(1);
        if (!unit->input_queue_push(line) && go) unit->go_lines_queued.fetch_sub(1);
    }
}

int varlo_main(int, char**) {
    const machines::UnitDescription& unit = description();
    // Its answers after "go infinite" wait for their "stop" in answer(), each counted
    // against its own "go".
    varlo_io().hold_infinite_bestmove = false;
    machines::unit_start(unit);
    machines::rom_path_from_environment("VARLO_MODULE", &varlo_module_path());
    toolkit::FrontEndUnit& io = varlo_io();
    static char* tokens[machines::kTokenRoom];
    for (;;) {
        io.input_queue_pop();
        int dropped = 0;
        const int n = toolkit::split_tokens(io.command, tokens, machines::kTokenRoom, &dropped);
        if (n == 0) continue;
        const char* command = tokens[0];
        if (std::strcmp(command, "uci") == 0) {
            machines::handle_uci(unit);
        } else if (std::strcmp(command, "setoption") == 0) {
            machines::handle_setoption(unit, tokens, n);
        } else if (std::strcmp(command, "isready") == 0) {
            if (!varlo_front().started) varlo_start();
            io.uci_send("readyok");
        } else if (std::strcmp(command, "go") == 0) {
            io.search_running_flag.store(1);
            serve_go(tokens, n);
            io.answer_due = 0;
            io.search_running_flag.store(0);
        } else if (std::strcmp(command, "ucinewgame") == 0) {
            // The machine sets the next game up afresh; the last position sent stays the
            // one the next "go" answers.
            varlo_front().game_in_place = 0;
        } else if (std::strcmp(command, "position") == 0) {
            // A "position fen" without fields names no position, as in every unit.
            machines::handle_position(unit, tokens, n, dropped);
        } else if (std::strcmp(command, "quit") == 0) {
            io.input_reader_join();
            return 0;
        }
    }
}

}  // namespace brisel::varlo65
