/*
 * Plugs the machine into the shared UCI main: a table of texts and callbacks through which that
 * main resets, powers on, plays, retries and reports. A "go" passes from play to ams_play, and a
 * failed result goes to retry, which makes up to two further attempts under stricter conditions.
 * The callbacks share ams_fe, ams_run and the received position. An optional coverage map is set
 * up before the first power-on and written at exit.
 */
#include "machines/amsterdam/main.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "machines/amsterdam/firmware.h"
#include "machines/amsterdam/front_end.h"
#include "machines/amsterdam/play.h"
#include "machines/amsterdam/power_on.h"
#include "machines/amsterdam/run_time.h"
#include "machines/common/uci_main.h"
#include "machines/common/unit_hooks.h"
#include "platform/files.h"
#include "platform/process.h"

namespace brisel::amsterdam {

namespace {

constexpr int kCoverageNameRoom = 1100;
char g_coverage_name[kCoverageNameRoom] = "";

// Runs from atexit, so it relies on globals alone. It needs both the map and a name; the early
// returns of ams_coverage_setup leave at least one of them empty, which makes this do nothing.
void coverage_dump() {
    if (ams_run.coverage_map == nullptr || g_coverage_name[0] == '\0') return;
    // Written only to a regular file: a FIFO named by AMS_COUV must not hold the exit.
    std::FILE* f = platform::open_regular_file(g_coverage_name, "wb", nullptr);
    if (f == nullptr) return;
    std::fwrite(ams_run.coverage_map, 1, kCoverageBytes, f);
    std::fclose(f);
}

bool g_coverage_pending = true;

// Value-initialisation zeroes every field: the machine counts as not started and not in step, and
// vitesse 0 means as fast as possible. The assignment is made in place, so the address of vitesse
// held by the unit description stays valid.
void reset() {
    ams_fe = AmsFrontEnd{};
    g_coverage_pending = true;
}

// AMS_COUV is read at the first power-on of the main, once its journal is open.
int start() {
    if (g_coverage_pending) {
        g_coverage_pending = false;
        ams_coverage_setup();
    }
    return ams_start();
}

int powered_on() { return ams_fe.started; }

void new_game() { ams_fe.game_synced = 0; }

// The machine itself is left alone; with the flag down, the next ams_play looks in the cache or
// restarts instead of continuing the current game.
void clear_in_step() { ams_fe.game_synced = 0; }

// The request as play reads it: the position key, the FEN's board, the moves.
void take_request() {
    machines::ReceivedPosition& p = ams_received();
    // Copies the full room whatever the text's length, so fen_text must have at least kKeyRoom
    // readable bytes. The terminator set next bounds the key to 99 characters for the later strcmp
    // calls.
    std::memcpy(ams_request.key, p.fen_text, kKeyRoom);
    ams_request.key[kKeyRoom - 1] = '\0';
    ams_request.board = p.fen_board;
    ams_request.moves = p.moves;
}

int play(machines::GoContext& go, toolkit::RulesMove* move) {
    take_request();
    return ams_play(go.move_count, go.budget, go.go_time, move, 0);
}

// Declared ahead because attempt_fits reads the table, while the table itself points to retry.
const machines::UnitDescription& description();

// The second attempt relies no more on the machine's game; the third sets up the final
// position directly.
// Each keeps the go's deadline, and is made only when a short search still fits before the
// answer is due (the deterministic runs keep to machine time, and make both).
bool attempt_fits() {
    return ams_fe.deterministic || machines::retry_fits(description(), machines::kRetryBudget);
}

// Clearing game_synced closes ams_play's in-step path, so the second attempt goes through the
// cache or a restart. The third passes final_position = 1, which rules out the cache as well and
// keys in the last position without replaying the moves. The result is 1 for a move found, 0 when
// attempts or time run out.
int retry(machines::GoContext& go, int result, toolkit::RulesMove* move) {
    if (result == 1) return 1;
    toolkit::FrontEndUnit& io = ams_unit();
    if (!attempt_fits()) return 0;
    io.journal_write("second essai : machine rallumee, partie remise en place");
    ams_fe.game_synced = 0;
    take_request();
    if (ams_play(go.move_count, go.budget, go.go_time, move, 0) == 1) {
        io.journal_write("second essai reussi");
        return 1;
    }
    if (!attempt_fits()) return 0;
    io.journal_write("troisieme essai : machine rallumee, position finale posee");
    ams_fe.game_synced = 0;
    take_request();
    if (ams_play(go.move_count, go.budget, go.go_time, move, 1) == 1) {
        io.journal_write("troisieme essai reussi");
        return 1;
    }
    return 0;
}

// Each counter is cleared once journalled, so a line covers just what happened since the previous
// report.
void before_answer() {
    toolkit::FrontEndUnit& io = ams_unit();
    if (ams_fe.refaits != 0) {
        io.journal_write("coups non pris par la machine, refaits : %d", ams_fe.refaits);
        ams_fe.refaits = 0;
    }
    if (ams_run.interpreted_count != 0) {
        io.journal_write("interprete utilise : %u instructions", ams_run.interpreted_count);
        ams_run.interpreted_count = 0;
    }
}

const machines::UnitDescription& description() {
    // A local static is built at the first call, which also delays ams_unit() and ams_received()
    // until then and avoids depending on the initialisation order of other files.
    static const machines::UnitDescription unit{
        .io = &ams_unit(),
        .id_name = "id name Mephisto Amsterdam QZ UCI",
        .id_author = "id author auteur du programme de la machine / Hegener + Glaser (1985)",
        .option_line = machines::kComboSpeedOption,
        .journal_variable = "AMS_JOURNAL",
        .speed_variable = nullptr,
        .rom_variable = nullptr,
        .rom_path = nullptr,
        .speed = &ams_fe.vitesse,
        .read_speed_option = ams_speed_from_option,
        .read_speed_environment = nullptr,
        .speed_journal = "Vitesse : %s (%.2f s de machine par seconde)",
        .speed_max_word = "max",
        .speed_clamp_journal = nullptr,
        .position = ams_received().parts(),
        .budget_margin = machines::kBudgetMargin,
        .budget_floor = machines::kBudgetFloor,
        .reset = reset,
        .start = start,
        .powered_on = powered_on,
        .new_game = new_game,
        .play = play,
        .retry = retry,
        .clear_in_step = clear_in_step,
        .fallback = machines::FallbackRule::kSafety,
        .fallback_info =
            "info string coup de secours : la machine ne donne pas de coup (partie qu'elle declare terminee, "
            "ou "
            "panne ; voir le journal)",
        .before_answer = before_answer,
        .unreadable_info = machines::kUnreadableFenInfo,
        .firmware = &ams_firmware_slot(),
        .absent_info = machines::kAbsentImageInfo,
    };
    return unit;
}

}  // namespace

machines::ReceivedPosition& ams_received() {
    static machines::ReceivedPosition position;
    return position;
}

machines::SpeedSetting ams_speed_from_option(const char* value) {
    if (std::strcmp(value, "max") == 0 || std::strcmp(value, "maximum") == 0) return {0.0, false, 0.0};
    // strtod stops at the first character it can't use: "x10" gives 10, and text without a number
    // gives 0, the same as "max".
    const char* number = value;
    if (*number == 'x' || *number == 'X') ++number;
    double factor = std::strtod(number, nullptr);
    return {factor, false, factor};
}

void ams_coverage_setup() {
    // Drops the map and name of an earlier call first, so that each early return below leaves
    // coverage off.
    delete[] ams_run.coverage_map;
    ams_run.coverage_map = nullptr;
    g_coverage_name[0] = '\0';
    char value[kCoverageNameRoom];
    long length = platform::env_get("AMS_COUV", value, sizeof value);
    if (length < 0) return;
    // A value that filled the buffer is given the length kCoverageNameRoom to force the refusal
    // below. A shorter one can still fail through its suffix: 1097 characters plus ".123" make
    // 1101, which doesn't fit in 1100 with its terminator.
    int written =
        length < static_cast<long>(sizeof value)
            ? std::snprintf(g_coverage_name, sizeof g_coverage_name, "%s.%d", value, platform::process_id())
            : kCoverageNameRoom;
    if (written < 0 || written >= kCoverageNameRoom) {
        g_coverage_name[0] = '\0';
        ams_unit().journal_write("AMS_COUV refusee : %ld caracteres, le nom du fichier en tient au plus %d",
                                 length, kCoverageNameRoom - 1);
        return;
    }
    // The trailing parentheses zero the map; nothrow turns a failed allocation into the null
    // tested next.
    ams_run.coverage_map = new (std::nothrow) uint8_t[kCoverageBytes]();
    if (ams_run.coverage_map == nullptr) {
        ams_unit().journal_write("AMS_COUV : pas de memoire pour la carte (%u octets)", kCoverageBytes);
        return;
    }
    // A static initialiser runs once, so repeated setups register a single handler; it reads the
    // map and name current at exit.
    static const bool registered = std::atexit(coverage_dump) == 0;
    (void)registered;
}

int ams_main(int, char**) { return machines::unit_main(description()); }

}  // namespace brisel::amsterdam
