/*
 * Runs a unit's UCI conversation: one start-up, then a loop that takes a line from the input
 * queue, splits it and passes it to the handler of its first word. A "position" is not answered;
 * it only records the moves, or the reason they were refused, in the unit's received position. The
 * next "go" reads that record, rebuilds the board, and sends a "bestmove" on each of its paths.
 * The time the answer is due is set just before play, consulted by the retry check and the
 * journal, and cleared by the loop after the "go".
 */
#include "machines/common/uci_main.h"

#include <cstdio>
#include <cstring>

#include "machines/common/fallback.h"
#include "machines/common/real_clock.h"
#include "machines/common/safety_move.h"
#include "toolkit/input_reader.h"
#include "toolkit/tokens.h"
#include "platform/process.h"

namespace brisel::machines {
namespace {

void journal_clamp(const UnitDescription& u, const SpeedSetting& s, const char* asked) {
    if (s.clamped && u.speed_clamp_journal != nullptr)
        u.io->journal_write(u.speed_clamp_journal, asked, s.factor);
}

// Empty FEN text alone means the usual start position; it is the flag set beside it that tells of
// a FEN which was sent but could not be read.
bool position_unreadable(const ReceivedPositionParts& p) { return *p.fen_flag && p.fen_text[0] == '\0'; }

// Call this only once position_unreadable has been ruled out: an unreadable FEN has empty text too
// and would silently become the start position.
void position_start_board(const ReceivedPositionParts& p, toolkit::RulesBoard* board) {
    if (p.fen_text[0] != '\0')
        *board = *p.fen_board;
    else
        toolkit::rules_init(board);
}

// Leaves the start position with no moves and no refusal, which is also what a "go" finds when no
// "position" has come yet. The move texts may stay as they are, since a move count of 0 keeps them
// from being read.
void reset_position(const ReceivedPositionParts& p) {
    *p.fen_flag = 0;
    p.fen_text[0] = '\0';
    *p.fen_board = toolkit::RulesBoard{};
    *p.move_count = 0;
    *p.refused_moves = 0;
    *p.refused_words = 0;
    *p.refused_line = 0;
    *p.refused_nul_at = 0;
}

}  // namespace

// The unit's state at start, then its services, in the order the units start: program
// folder, the unit's own settings from the environment, journal and reader.
void unit_start(const UnitDescription& u) {
    toolkit::FrontEndUnit& io = *u.io;
    if (u.reset) u.reset();
    reset_position(u.position);
    if (u.speed) *u.speed = 0.0;
    io.find_program_folder();
    if (u.rom_variable != nullptr && u.rom_path != nullptr)
        rom_path_from_environment(u.rom_variable, u.rom_path);
    char speed_text[64];
    SpeedSetting speed{};
    bool speed_set = false;
    if (u.speed_variable != nullptr && u.speed != nullptr && u.read_speed_environment != nullptr) {
        const long length = platform::env_get(u.speed_variable, speed_text, sizeof speed_text);
        // A negative length means the variable is unset, so one that is set but empty still goes
        // through the unit's reader.
        speed_set = length >= 0;
        if (speed_set) {
            speed = u.read_speed_environment(speed_text);
            *u.speed = speed.factor;
        }
    }
    // The journal opens here. The speed and the ROM path were read earlier, so whatever there is
    // to say about them is held back until after this call.
    io.start_services(u.journal_variable, u.reader);
    if (speed_set) journal_clamp(u, speed, speed_text);
    if (u.rom_path != nullptr && u.rom_path->refused)
        io.journal_write("%s refusee : %ld caracteres, le chemin en tient au plus %d", u.rom_variable,
                         u.rom_path->length, static_cast<int>(kRomPathRoom - 1));
}

void handle_uci(const UnitDescription& u) {
    u.io->uci_send("%s", u.id_name);
    u.io->uci_send("%s", u.id_author);
    u.io->uci_send("%s", u.option_line);
    u.io->uci_send("uciok");
}

void rom_path_from_environment(const char* variable, RomPath* path) {
    path->refused = 0;
    path->length = platform::env_get(variable, path->text, sizeof path->text);
    // The length is that of the whole value, even when it does not fit. With 1100 bytes of room,
    // 1099 characters is the longest path taken, as the closing zero needs the last byte. The text
    // is emptied so that a cut path is never opened.
    if (path->length >= static_cast<long>(sizeof path->text)) {
        path->refused = 1;
        path->text[0] = '\0';
    }
}

RomLoad rom_load_from(toolkit::FrontEndUnit& io, const FirmwareSlot& slot, const RomPath& path,
                      const RomDigestRule& rule, const RomFileTexts& texts, uint8_t* dest, uint64_t* digest) {
    // The digest is set to 0 so the caller does not go on with an old one; dest is left untouched.
    if (path.refused) {
        *digest = 0;
        io.uci_send(texts.unreadable_info, "(chemin trop long)");
        return RomLoad::kUnreadable;
    }
    return rom_load(io, slot, path.text, rule, texts, dest, digest);
}

void journal_interpreter_use(toolkit::FrontEndUnit& io, unsigned long long passages,
                             unsigned long long instructions) {
    if (passages != 0)
        io.journal_write("interprete utilise : %llu passages, %llu instructions", passages, instructions);
}

void handle_setoption(const UnitDescription& u, char* const* tokens, int n) {
    // The option name is expected as the third word, so in "setoption name Vitesse value x10" it
    // is tokens[2]. Other options, and units without a speed, are ignored without a reply.
    if (n < 3 || std::strcmp(tokens[2], "Vitesse") != 0 || u.speed == nullptr ||
        u.read_speed_option == nullptr)
        return;
    int value_at = -1;
    // The search runs to the end, so the last "value" wins, and only the one word after it is
    // used. In "setoption name Vitesse value x10" value_at is 3 and the value is tokens[4]. With
    // nothing after "value" the speed stays as it was.
    for (int i = 1; i < n; ++i) {
        if (std::strcmp(tokens[i], "value") == 0) value_at = i;
    }
    if (value_at < 0 || value_at + 1 >= n) return;
    const char* value = tokens[value_at + 1];
    const SpeedSetting s = u.read_speed_option(value);
    *u.speed = s.factor;
    // At factor 0 the unit's word for full speed is written in place of the text received, so the
    // journal shows the speed in force: speed_from_option, for one, reads "abc" as 0.
    if (u.speed_journal != nullptr)
        u.io->journal_write(u.speed_journal, s.factor > 0 ? value : u.speed_max_word, s.factor);
    journal_clamp(u, s, value);
}

void handle_position(const UnitDescription& u, char* const* tokens, int n, int dropped) {
    PositionNote note{};
    const ReceivedPositionParts& p = u.position;
    if (u.io->discarded_position_length > 0) {
        // The line was too long to be read, or held a NUL byte: its text is not what was
        // sent. Nothing of the position before it stays.
        reset_position(p);
        *p.refused_line = u.io->discarded_position_length;
        *p.refused_nul_at = u.io->discarded_position_nul_at;
        if (*p.refused_nul_at > 0) {
            char why[toolkit::discarded_line_notice_room];
            std::snprintf(why, sizeof why, toolkit::nul_position_refusal, *p.refused_line, *p.refused_nul_at);
            u.io->journal_write("position refusee : %s", why);
        } else
            u.io->journal_write("position refusee : ligne de %llu caracteres (plus de %d)", *p.refused_line,
                                toolkit::input_line_room - 1);
        return;
    }
    received_position_parse(p, tokens, n, &note);
    // This overrides what the parse stored. "position startpos moves" with 1300 moves makes 1303
    // words: 1299 fit, 4 are dropped, and refused_words becomes 1303. With 1200 moves the 1203
    // words all fit, and the refusal is then for the number of moves.
    if (dropped > 0) {
        // Part of the line did not fit the token table: never play on a shortened game.
        *p.move_count = 0;
        *p.refused_moves = 0;
        *p.refused_words = n + dropped;
        u.io->journal_write("position refusee : ligne de plus de %d mots (%d)", kTokenRoom, n + dropped);
    } else if (note.text[0] != '\0') {
        u.io->journal_write("%s", note.text);
    }
}

void send_answer(const UnitDescription& u, const toolkit::RulesMove& move) {
    if (u.before_answer) u.before_answer();
    char text[toolkit::rules_move_text_room];
    toolkit::rules_move_text(&move, text);
    u.io->uci_send("bestmove %s", text);
}

namespace {

// The fallback's move, journalled; its info line only when `with_info`.
void answer_fallback(const UnitDescription& u, const GoContext& go, bool with_info) {
    // Needs at least one legal move, since index 0 is read without a check; handle_go has already
    // answered when the list is empty.
    const int index =
        u.fallback == FallbackRule::kSafety ? safety_move_index(go.board, go.legal, go.legal_count) : 0;
    const toolkit::RulesMove& move = go.legal[index];
    char text[toolkit::rules_move_text_room];
    toolkit::rules_move_text(&move, text);
    u.io->journal_write(kFallbackJournal, text);
    if (with_info) u.io->uci_send("%s", u.fallback_info);
    send_answer(u, move);
}

}  // namespace

void send_fallback(const UnitDescription& u, const GoContext& go) { answer_fallback(u, go, true); }

void journal_answer_time(toolkit::FrontEndUnit& io, double go_time) {
    // The due time is a reading of the real clock, so go_time is taken off both figures. With
    // go_time 100.0, a due time of 102.0 and the clock at 101.5, the line gives 1.500 s and 2.000
    // s.
    const double due = io.answer_due;
    if (due <= 0) return;
    io.journal_write("reponse en %.3f s (due en %.3f s)", real_seconds() - go_time, due - go_time);
}

bool retry_fits(const UnitDescription& u, double budget) {
    const double due = u.io->answer_due;
    if (due <= 0) return true;
    const double left = due - real_seconds();
    // With a budget of 0.2 s and a margin of 0.1 s, 0.3 s must remain: 0.25 s left is journalled
    // and refused. When no due time is set, an attempt always fits.
    if (left >= budget + u.budget_margin) return true;
    u.io->journal_write("pas de coup : plus le temps d'un nouvel essai (%.3f s restantes)", left);
    return false;
}

int standard_retry(const UnitDescription& u, GoContext& go, toolkit::RulesMove* move) {
    // Asked before anything is cleared, so a retry that does not fit leaves the machine, the move
    // and the context as they were.
    if (!retry_fits(u, kRetryBudget)) return 0;
    u.io->journal_write("pas de coup : nouvel essai, partie remise en place");
    if (u.clear_in_step) u.clear_in_step();
    *move = toolkit::RulesMove{};
    go.budget = kRetryBudget;
    go.go_time = 0.0;
    return u.play(go, move);
}

bool answer_refused_position(const UnitDescription& u) {
    toolkit::FrontEndUnit& io = *u.io;
    const ReceivedPositionParts& p = u.position;
    // A line with a NUL byte has its length recorded as well, so this case must be tested before
    // the plain over-long one or its own reason would never be given.
    if (*p.refused_line > 0 && *p.refused_nul_at > 0) {
        char why[toolkit::discarded_line_notice_room];
        std::snprintf(why, sizeof why, toolkit::nul_position_refusal, *p.refused_line, *p.refused_nul_at);
        io.uci_send("info string position refusee : %s", why);
    } else if (*p.refused_line > 0)
        io.uci_send("info string position refusee : ligne de %llu caracteres, une ligne en tient au plus %d",
                    *p.refused_line, toolkit::input_line_room - 1);
    else if (*p.refused_words > 0)
        io.uci_send("info string position refusee : %d mots, une ligne en tient au plus %d", *p.refused_words,
                    kTokenRoom);
    else if (*p.refused_moves > 0)
        io.uci_send("info string position refusee : %d coups, la partie en tient au plus %d", *p.refused_moves,
                    kReceivedMoves);
    else
        return false;
    io.uci_send("bestmove 0000");
    return true;
}

void handle_go(const UnitDescription& u, char* const* tokens, int n) {
    toolkit::FrontEndUnit& io = *u.io;
    GoContext go{};
    go.go_time = real_seconds();
    // The clock was read just before, so the time spent powering on counts against this answer.
    // The result of start is not looked at here: powered_on is asked again further down, and a
    // machine that stayed off gets the fallback.
    if (!u.powered_on()) u.start();
    // The context only points at this array, so the hooks must not keep go.args after the "go" has
    // ended.
    const char* args[kGoArgumentRoom];
    go.arg_count = go_arguments(tokens, n, args, kGoArgumentRoom);
    go.args = args;
    const ReceivedPositionParts& p = u.position;
    go.move_count = *p.move_count;

    // Must come before the board is built: a refused position is stored with no moves, and would
    // otherwise be played as if the game had just begun.
    if (answer_refused_position(u)) return;
    // A FEN that could not be read names no position: no move is an answer to it.
    if (position_unreadable(p)) {
        io.uci_send("%s", u.unreadable_info);
        io.uci_send("bestmove 0000");
        return;
    }
    position_start_board(p, &go.board);
    // A result of 0 or more means a received move could not be replayed, so the board is no longer
    // the position that was sent and no move is chosen on it.
    if (play_move_texts(p.moves, *p.move_count, &go.board) >= 0) {
        io.uci_send("bestmove 0000");
        return;
    }
    const bool white = go.board.side != 0;
    // Worked out first because both the thinking time and the due time below are held to it.
    const double limit = move_limit_seconds(args, go.arg_count, white);
    go.budget = thinking_seconds(
        move_budget_seconds(args, go.arg_count, white, u.budget_margin, u.budget_floor), limit);
    go.legal_count = toolkit::rules_generate_moves(&go.board, go.legal);
    if (go.legal_count == 0) {
        io.uci_send("bestmove 0000");
        return;
    }
    if (!u.powered_on()) {
        // The absent image's line says why no machine answers: the fallback's own line, that
        // the machine did not answer, would only repeat it.
        if (u.firmware != nullptr && u.absent_info != nullptr && !u.firmware->present()) {
            const FirmwareImage& image = u.firmware->image();
            io.uci_send(u.absent_info, image.file_name, image.machine_name);
            answer_fallback(u, go, false);
            return;
        }
        if (u.unstarted_info != nullptr) {
            const char* line = u.unstarted_info();
            if (line != nullptr) {
                io.journal_write("%s", line);
                io.uci_send("%s", line);
            }
        }
        send_fallback(u, go);
        return;
    }
    toolkit::RulesMove move{};
    // Set before play because the retry check measures the time left against it.
    io.answer_due = answer_due_time(go.go_time, go.budget, u.budget_margin, limit);
    int found = u.play(go, &move);
    // A unit's own retry is called even after a successful play, so it has to return 1 itself to
    // keep that move. The standard retry runs only after a failure, and only while the machine is
    // still on.
    if (u.retry != nullptr)
        found = u.retry(go, found, &move);
    else if (found != 1 && u.powered_on())
        found = standard_retry(u, go, &move);
    journal_answer_time(io, go.go_time);
    if (found == 1) {
        // A result of 1 is not enough: a move that is not in the legal list falls through to the
        // fallback instead of being sent.
        for (int i = 0; i < go.legal_count; ++i) {
            if (go.legal[i] == move) {
                send_answer(u, move);
                return;
            }
        }
    }
    send_fallback(u, go);
}

int unit_main(const UnitDescription& u) {
    unit_start(u);
    toolkit::FrontEndUnit& io = *u.io;
    char* tokens[kTokenRoom];
    for (;;) {
        io.input_queue_pop();
        int dropped = 0;
        // The tokens point into io.command, which is cut in place, so the handlers may use them
        // only until the next line is taken.
        const int n = toolkit::split_tokens(io.command, tokens, kTokenRoom, &dropped);
        // A blank line gives no tokens, and tokens[0] would then be unset or left over from the
        // line before.
        if (n == 0) continue;
        const char* command = tokens[0];
        if (std::strcmp(command, "uci") == 0) {
            handle_uci(u);
        } else if (std::strcmp(command, "setoption") == 0) {
            handle_setoption(u, tokens, n);
        } else if (std::strcmp(command, "isready") == 0) {
            // Powering on here spares the first "go" the wait. "readyok" follows even when the
            // start fails.
            if (!u.powered_on()) u.start();
            io.uci_send("readyok");
        } else if (std::strcmp(command, "ucinewgame") == 0) {
            // The machine's side only: the last position sent stays the one a "go" answers.
            if (u.new_game) u.new_game();
        } else if (std::strcmp(command, "position") == 0) {
            handle_position(u, tokens, n, dropped);
        } else if (std::strcmp(command, "go") == 0) {
            io.search_running_flag.store(1);
            handle_go(u, tokens, n);
            // 0 stands for no due time, so a retry check or an answer time asked for outside a
            // "go" does not work from an old one.
            io.answer_due = 0;
            io.search_running_flag.store(0);
        } else if (std::strcmp(command, "quit") == 0) {
            // The reader thread is joined before the return so that it does not outlive the loop
            // it feeds.
            io.input_reader_join();
            return 0;
        }
    }
}

}  // namespace brisel::machines
