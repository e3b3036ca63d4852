// The UCI main of a machine unit, over the unit's description: start-up, the command loop
// and its dispatch ("uci", "setoption", "isready", "ucinewgame", "position", "go", "quit";
// every other line is only journalled), and the decision chain of a "go":
//
//   1. the go time; the machine powered on when it is not
//   2. a position refused at "position" (more moves than a game holds, more words than a
//      command holds, or a line too long to read) -> its line, "bestmove 0000"
//   3. an unreadable FEN -> its line, "bestmove 0000": no position was given
//   4. the received moves replayed; one not legal -> "bestmove 0000"
//   5. no legal move -> "bestmove 0000"
//   6. the machine not powered on -> the absent image's line and the fallback's move; with
//      the image present, [the unit's unstarted line] the fallback
//   7. the unit's play, thinking for the budget but no longer than the move's limit allows,
//      its answer due at the go time + the budget + the unit's margin, never past the move's
//      limit less the read-back reserve (FrontEndUnit::answer_due, journalled with the
//      answer's time as "reponse en %.3f s (due en %.3f s)"); on failure its retry (by
//      default one more play after "pas de coup : nouvel essai, partie remise en place" with
//      0.2 s and no go time, when that fits before the answer is due)
//   8. the move checked against the legal moves; else the fallback
//
// "ucinewgame" goes to the unit's new_game hook only: the last position sent stays the
// one the next "go" answers, until another "position" comes.
//
// The unit supplies its texts, variable names, speed dialect, budget margins, fallback
// rule and hooks; units that take a "go" otherwise use the pieces below (the
// setoption and position handlers, answer, fallback) in a loop of their own.
#pragma once

#include <cstddef>

#include "machines/common/firmware_slot.h"
#include "machines/common/move_budget.h"
#include "machines/common/received_position.h"
#include "machines/common/speed.h"
#include "platform/threads.h"
#include "toolkit/front_end_unit.h"
#include "toolkit/rules.h"

namespace brisel::machines {

inline constexpr int kTokenRoom = 1299;      // tokens of a command line
inline constexpr int kGoArgumentRoom = 64;   // arguments of a "go" kept
inline constexpr double kRetryBudget = 0.2;  // seconds of the standard retry
inline constexpr size_t kRomPathRoom = 1100;

// A ROM file path from the environment. A value longer than the room is refused, never
// cut: `refused` is set and the unit's ROM check reports the file unreadable.
struct RomPath {
    char text[kRomPathRoom];
    long length;  // of the value; -1 when the variable is unset
    int refused;
};
void rom_path_from_environment(const char* variable, RomPath* path);

// rom_load (firmware_slot.h) with a path from the environment: a refused path is reported
// unreadable with the unit's line and nothing is read.
RomLoad rom_load_from(toolkit::FrontEndUnit& io, const FirmwareSlot& slot, const RomPath& path,
                      const RomDigestRule& rule, const RomFileTexts& texts, uint8_t* dest, uint64_t* digest);

// What a "go" gives the unit's play and retry hooks.
struct GoContext {
    const char* const* args;
    int arg_count;
    double go_time;             // real seconds when the line was taken, before any power-on
    double budget;              // seconds of thinking, from the arguments (thinking_seconds)
    int move_count;             // received moves
    toolkit::RulesBoard board;  // the position after the received moves
    toolkit::RulesMove legal[toolkit::rules_move_list_room];
    int legal_count;
};

enum class FallbackRule {
    kFirstLegal,  // the first legal move in generator order
    kSafety,      // the one-ply safety rule (safety_move.h)
};

struct UnitDescription {
    toolkit::FrontEndUnit* io;

    // "uci" answer.
    const char* id_name;
    const char* id_author;
    const char* option_line;

    // Environment: journal, speed (null: none) and ROM file (null: none) variables.
    const char* journal_variable;
    const char* speed_variable;
    const char* rom_variable;
    RomPath* rom_path;  // filled from rom_variable

    // Speed dialect: the unit's factor, how an option value and an environment value are
    // read (speed.h), the journal line of an option ("Vitesse : %s" with the value, or with
    // max_word when the factor is 0 or less; the factor follows as a double, for a unit whose
    // line shows it; null: none) and of a value brought back into range (null: none).
    double* speed;
    SpeedSetting (*read_speed_option)(const char* value);
    SpeedSetting (*read_speed_environment)(const char* text);
    const char* speed_journal;
    const char* speed_max_word;
    const char* speed_clamp_journal;  // "%s" the value, "%.4f" the factor used

    // The received position (the unit's, of its FEN room) and the budget's margin and floor.
    ReceivedPositionParts position;
    double budget_margin;
    double budget_floor;

    // Hooks.
    void (*reset)();      // the unit's state at start, before the services start
    int (*start)();       // powers the machine on; 1 on success
    int (*powered_on)();  // 1 while the machine is on
    void (*new_game)();   // "ucinewgame", the machine's side (the main empties the moves)
    int (*play)(GoContext& go, toolkit::RulesMove* move);  // 1 with the machine's move
    // After play gave `result` (not 1) or a move: null for the standard retry; else the
    // unit's, which returns what play returns.
    int (*retry)(GoContext& go, int result, toolkit::RulesMove* move);
    void (*clear_in_step)();  // the standard retry clears the in-step flag with it

    // Answers.
    FallbackRule fallback;
    const char* fallback_info;       // the info line of the fallback
    void (*before_answer)();         // journal lines before "bestmove" with a move (null: none)
    const char* unreadable_info;     // "info string position FEN illisible"
    const FirmwareSlot* firmware;    // for the absent image's line (null: no line)
    const char* absent_info;         // "%s" file name, "%s" machine name
    // The line said (and journalled) before the fallback of a machine that is not powered on
    // though its image is present; null from it, or no hook: none.
    const char* (*unstarted_info)() = nullptr;

    // The unit's own input reader thread (null: the toolkit's), given the FrontEndUnit.
    platform::ThreadEntry reader = nullptr;
};

// Serves UCI until "quit". Returns 0.
int unit_main(const UnitDescription& unit);

// The pieces of the main, for units with a loop of their own.
// The start of the main: the unit's reset, the received position emptied, program folder,
// the ROM path and speed from the environment, then journal, crash filter and reader.
void unit_start(const UnitDescription& unit);
// "uci": the id lines, the option line and "uciok".
void handle_uci(const UnitDescription& unit);
void handle_setoption(const UnitDescription& unit, char* const* tokens, int token_count);
void handle_position(const UnitDescription& unit, char* const* tokens, int token_count, int dropped);
void handle_go(const UnitDescription& unit, char* const* tokens, int token_count);
// A position refused at "position" (a line too long to read, more words than a command
// holds, more moves than a game holds): its "info string" and "bestmove 0000" are sent and
// true returned; false, with nothing sent, for a position that was taken.
bool answer_refused_position(const UnitDescription& unit);
// "bestmove" with the move, after the unit's before_answer lines.
void send_answer(const UnitDescription& unit, const toolkit::RulesMove& move);
// The fallback of the rule, with "COUP DE SECOURS %s" and the unit's info line, answered.
void send_fallback(const UnitDescription& unit, const GoContext& go);
// The answer's time from go_time, beside the time it was due (FrontEndUnit::answer_due),
// journalled as "reponse en %.3f s (due en %.3f s)"; nothing when no due time is set.
void journal_answer_time(toolkit::FrontEndUnit& io, double go_time);
// The standard retry: journal, in-step cleared, play with 0.2 s and no go time; only when
// it fits before the answer is due (retry_fits), else 0.
int standard_retry(const UnitDescription& unit, GoContext& go, toolkit::RulesMove* move);
// True when a further attempt of `budget` seconds and the unit's reserve (its budget margin)
// fits before the answer of the "go" is due (FrontEndUnit::answer_due); otherwise journals
// "pas de coup : plus le temps d'un nouvel essai (%.3f s restantes)" and gives false.
bool retry_fits(const UnitDescription& unit, double budget);

// Journals "interprete utilise : %llu passages, %llu instructions" when passages is not 0.
void journal_interpreter_use(toolkit::FrontEndUnit& io, unsigned long long passages,
                             unsigned long long instructions);

}  // namespace brisel::machines
