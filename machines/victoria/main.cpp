#include "machines/victoria/main.h"

#include <cstring>

#include "machines/common/fallback.h"
#include "machines/common/move_budget.h"
#include "machines/common/real_clock.h"
#include "machines/common/speed.h"
#include "machines/common/tokens.h"
#include "machines/victoria/firmware.h"
#include "machines/victoria/game.h"
#include "machines/victoria/machine.h"
#include "machines/victoria/play.h"
#include "machines/victoria/power_on.h"
#include "machines/victoria/unit_io.h"
#include "platform/process.h"

namespace brisel::victoria {
namespace {

constexpr int kTokenRoom = 1299;
constexpr int kGoArgumentRoom = 64;
constexpr double kRetryBudget = 0.2;

void journal_speed(const machines::SpeedSetting& s, const char* asked) {
    if (s.clamped) vic_unit().journal_write("Vitesse %s hors bornes : ramenee a %.4f", asked, s.factor);
}

void handle_setoption(char* const* tokens, int n) {
    if (n < 3 || std::strcmp(tokens[2], "Vitesse") != 0) return;
    int value_at = -1;
    for (int i = 1; i < n; ++i) {
        if (std::strcmp(tokens[i], "value") == 0) value_at = i;
    }
    if (value_at < 0 || value_at + 1 >= n) return;
    const char* value = tokens[value_at + 1];
    const machines::SpeedSetting s = machines::speed_from_option(value);
    vic_speed() = s.factor;
    const bool named_max = std::strcmp(value, "max") == 0 || std::strcmp(value, "maximum") == 0;
    vic_unit().journal_write("Vitesse : %s", !named_max && s.factor > 0 ? value : "max");
    journal_speed(s, value);
}

void handle_position(char* const* tokens, int n, int dropped) {
    machines::PositionNote note{};
    machines::ReceivedPosition& p = vic_received();
    machines::received_position_parse(&p, tokens, n, &note);
    if (dropped > 0) {
        // Part of the line did not fit the token table: never play on a shortened game.
        p.move_count = 0;
        p.refused_moves = n + dropped;
        vic_unit().journal_write("position refusee : ligne de plus de %d mots (%d)", kTokenRoom, n + dropped);
    } else if (note.text[0] != '\0') {
        vic_unit().journal_write("%s", note.text);
    }
}

void send_bestmove(const toolkit::RulesMove& move) {
    const VicMachine& m = vic_machine();
    if (m.passage_counter != 0)
        vic_unit().journal_write("interprete utilise : %llu passages, %llu instructions",
                                 static_cast<unsigned long long>(m.passage_counter),
                                 static_cast<unsigned long long>(m.instruction_counter));
    char text[toolkit::rules_move_text_room];
    toolkit::rules_move_text(&move, text);
    vic_unit().uci_send("bestmove %s", text);
}

void send_fallback(const toolkit::RulesMove& move) {
    char text[toolkit::rules_move_text_room];
    toolkit::rules_move_text(&move, text);
    vic_unit().journal_write(machines::kFallbackJournal, text);
    vic_unit().uci_send("%s", machines::kFallbackInfo);
    send_bestmove(move);
}

void handle_go(char* const* tokens, int n) {
    const double go_time = machines::real_seconds();
    VicFront& f = vic_front();
    if (!f.powered_on) vic_start();
    const char* args[kGoArgumentRoom];
    const int arg_count = machines::go_arguments(tokens, n, args, kGoArgumentRoom);
    const machines::ReceivedPosition& p = vic_received();

    if (p.refused_moves > 0) {
        vic_unit().uci_send("info string position refusee : %d coups, la partie en tient au plus %d",
                            p.refused_moves, machines::kReceivedMoves);
        vic_unit().uci_send("bestmove 0000");
        return;
    }
    toolkit::RulesBoard board{};
    machines::received_start_board(p, &board);
    const bool illegal = machines::received_play_moves(p, &board) >= 0;
    const double budget = machines::move_budget_seconds(args, arg_count, board.side != 0);
    const bool unreadable = machines::fen_unreadable(p);
    if (illegal) {
        if (unreadable) vic_unit().uci_send("info string position FEN illisible");
        vic_unit().uci_send("bestmove 0000");
        return;
    }
    toolkit::RulesMove first{};
    const bool any_move = machines::first_legal_move(board, &first) != 0;
    if (unreadable) {
        vic_unit().uci_send("info string position FEN illisible");
        if (any_move)
            send_bestmove(first);
        else
            vic_unit().uci_send("bestmove 0000");
        return;
    }
    if (!any_move) {
        vic_unit().uci_send("bestmove 0000");
        return;
    }
    if (!f.powered_on) {
        const machines::FirmwareImage& image = vic_firmware();
        if (!image.present())
            vic_unit().uci_send("info string image du micrologiciel absente (%s attendu : %s)",
                                image.file_name, image.machine_name);
        send_fallback(first);
        return;
    }
    toolkit::RulesMove move{};
    int found = vic_play(p.move_count, budget, go_time, &move);
    if (found != 1 && f.powered_on) {
        vic_unit().journal_write("pas de coup : nouvel essai, partie remise en place");
        f.in_step = 0;
        move = toolkit::RulesMove{};
        found = vic_play(p.move_count, kRetryBudget, 0.0, &move);
    }
    if (found == 1) {
        toolkit::RulesMove list[toolkit::rules_move_list_room];
        const int count = toolkit::rules_generate_moves(&board, list);
        for (int i = 0; i < count; ++i) {
            if (list[i] == move) {
                send_bestmove(move);
                return;
            }
        }
    }
    send_fallback(first);
}

void start_unit() {
    toolkit::FrontEndUnit& unit = vic_unit();
    vic_front_reset();
    vic_received() = machines::ReceivedPosition{};
    vic_speed() = 0.0;
    unit.find_program_folder();
    char speed_text[64];
    machines::SpeedSetting speed{};
    const bool speed_set = platform::env_get("VIC_VITESSE", speed_text, sizeof speed_text) >= 0;
    if (speed_set) {
        speed = machines::speed_from_number_text(speed_text);
        vic_speed() = speed.factor;
    }
    unit.start_services("VIC_JOURNAL");
    if (speed_set) journal_speed(speed, speed_text);
}

}  // namespace

int vic_main(int, char**) {
    start_unit();
    toolkit::FrontEndUnit& unit = vic_unit();
    char* tokens[kTokenRoom];
    for (;;) {
        unit.input_queue_pop();
        int dropped = 0;
        const int n = machines::split_tokens(unit.command, tokens, kTokenRoom, &dropped);
        if (n == 0) continue;
        const char* command = tokens[0];
        if (std::strcmp(command, "uci") == 0) {
            unit.uci_send("id name Conchess Plymate Victoria QZ UCI");
            unit.uci_send("id author auteur du programme de la machine / Dizododuv AB (1990)");
            unit.uci_send(
                "option name Vitesse type combo default maximum var maximum var x1 var x2 var x4 "
                "var x5 var x10 var x20 var x50");
            unit.uci_send("uciok");
        } else if (std::strcmp(command, "setoption") == 0) {
            handle_setoption(tokens, n);
        } else if (std::strcmp(command, "isready") == 0) {
            if (!vic_front().powered_on) vic_start();
            unit.uci_send("readyok");
        } else if (std::strcmp(command, "ucinewgame") == 0) {
            if (vic_game().count >= 1) vic_front().in_step = 0;
            vic_received().move_count = 0;
            vic_received().refused_moves = 0;
        } else if (std::strcmp(command, "position") == 0) {
            handle_position(tokens, n, dropped);
        } else if (std::strcmp(command, "go") == 0) {
            handle_go(tokens, n);
        } else if (std::strcmp(command, "quit") == 0) {
            unit.input_reader_join();
            return 0;
        }
    }
}

}  // namespace brisel::victoria
