/*
 * Answers the commands of a UCI interface, one received line per call. Each line is first tested
 * for the mark of a discarded line, then cut into words and dispatched on the first. The machines
 * are started late, by the first "isready" or "go", so options that come earlier are only stored
 * in the ensemble and reach the machines at the end of their start. A "position" is likewise only
 * stored: its text is not read until a "go" needs it. Around the start and each move, main_busy
 * and go_lines_done tell the standard-input reader what this thread is doing.
 */
#include "ensemble/command_loop.h"

#include <cstring>

#include "ensemble/go.h"
#include "ensemble/machine_link.h"
#include "ensemble/text.h"
#include "toolkit/input_reader.h"

namespace brisel::ensemble {

namespace {

constexpr int kMaxWords = 1399;

// Starts no machine, so the interface gets "uciok" at once. The author line grows in place: each
// step appends at the current end with only the room left, so a list that is too long is cut, not
// overrun.
void answer_uci(Ensemble& ens) {
    ens_uci_send(ens, "id name Quorvelle Brisel RT QZ UCI");
    char credits[600] = "id author ";
    for (int i = 0; i < kMachineCount; ++i) {
        const MachineRow& row = machine_row(i);
        std::size_t used = std::strlen(credits);
        // The Varlo65 C is credited to its maker's brand; the other programs to their
        // original authors, named by their machine.
        if (i == 2) {
            std::snprintf(credits + used, sizeof credits - used, "%sQuorvelle", i ? ", " : "");
        } else {
            std::snprintf(credits + used, sizeof credits - used, "%sauteurs du programme %s", i ? ", " : "",
                          row.short_name);
        }
    }
    std::size_t used = std::strlen(credits);
    std::snprintf(credits + used, sizeof credits - used, " ; juge Kelno 18");
    ens_uci_send(ens, "%s", credits);
    ens_uci_send(ens,
                 "option name Vitesse type combo default x1 var maximum var x1 var x2 var x4 "
                 "var x5 var x10 var x20 var x50");
    ens_uci_send(ens, "option name TempsCible type spin default %d min 5 max 600",
                 static_cast<int>(ens.ens_target_seconds));
    ens_uci_send(ens, "uciok");
}

// Takes the name from the third word alone and the value from the word after the last "value". For
// "setoption name TempsCible value 30", n is 5, v is 3 and the value is words[4]. An unknown name
// changes nothing.
void set_option(Ensemble& ens, char** words, int n) {
    if (n <= 2) return;
    int v = -1;
    for (int i = 1; i < n; ++i)
        if (std::strcmp(words[i], "value") == 0) v = i;
    // A "value" that ends the line has no word after it to read.
    if (v < 0 || v == n - 1) return;
    const char* name = words[2];
    const char* value = words[v + 1];
    if (std::strcmp(name, "Vitesse") == 0) {
        ens.ens_speed = ens_parse_speed(value);
    } else if (std::strcmp(name, "TempsCible") == 0) {
        double target = ens.ens_target_seconds;
        switch (ens_check_target(value, &target)) {
            case TargetCheck::refused:
                ens_journal(ens, "TempsCible refuse : %s n'est pas un nombre, %.0f s garde", value,
                            ens.ens_target_seconds);
                // A refused target leaves the old one in force, so the machines need no new speed.
                return;
            case TargetCheck::raised:
            case TargetCheck::lowered:
                ens_journal(ens, "TempsCible %s hors des bornes (5 a 600), %.0f s retenu", value, target);
                break;
            case TargetCheck::accepted:
                break;
        }
        ens.ens_target_seconds = target;
    } else {
        return;
    }
    // Before the start there is no one to tell: ens_start_machines ends by sending the speed
    // worked out from the stored settings.
    if (ens.ens_started) ens_send_speed(ens);
}

void new_game(Ensemble& ens) {
    // The count is also the divisor of the average, so a game without counted moves logs nothing.
    if (ens.ens_bank_moves != 0)
        ens_journal(ens, "banque de la partie : %.2f s en moyenne sur %d coups",
                    ens.ens_bank_seconds / ens.ens_bank_moves, ens.ens_bank_moves);
    ens.ens_bank_moves = 0;
    ens.ens_bank_seconds = 0.0;
    if (ens.ens_started)
        for (MachineEntry& e : ens.machine_table) ens_machine_send(e, "ucinewgame");
}

// After "quit" nothing is started: the lines before it are answered without machines.
void start_once(Ensemble& ens) {
    if (ens.ens_started || ens.ens_quit.load() != 0) return;
    // Starting can take long; the flag makes the reader wait for it after a "quit" instead of
    // ending the process halfway.
    ens.main_busy.store(1);
    ens_start_machines(ens);
    ens.ens_started = true;
    ens.main_busy.store(0);
}

}  // namespace

bool ens_handle_line(Ensemble& ens, const char* line) {
    // This test comes before the word split because a discarded line is no longer there as sent:
    // only its command, its length and the place of a NUL byte remain.
    const toolkit::DiscardedMark mark = toolkit::discarded_line_of_mark(line);
    const char* nul = mark.nul_at > 0 ? " avec un octet nul" : "";
    if (mark.command == toolkit::DiscardedCommand::position) {
        ens_journal(ens, "< position (ligne de %llu caracteres%s, ignoree)", mark.length, nul);
        // Kept for the next "go", which then answers with a refusal rather than playing from the
        // older position still stored.
        ens.ens_position_refused_length = mark.length;
        ens.ens_position_refused_nul_at = mark.nul_at;
        return false;
    }
    if (mark.command == toolkit::DiscardedCommand::go) {
        // Its limits were never read as sent: no move is run, but the "go" gets its answer.
        ens_journal(ens, "< go (ligne de %llu caracteres%s, ignoree)", mark.length, nul);
        ens_uci_send(ens, "bestmove 0000");
        return false;
    }
    ens_journal(ens, "< %s", line);
    char copy[Ensemble::kPositionRoom];
    // The words are cut from a copy, so that line stays whole for the "position" case below.
    copy_cut(copy, sizeof copy, line);
    char* words[kMaxWords];
    int n = split_words(copy, " \t", words, kMaxWords);
    if (n == 0) return false;
    const char* command = words[0];
    if (std::strcmp(command, "uci") == 0) {
        answer_uci(ens);
    } else if (std::strcmp(command, "setoption") == 0) {
        set_option(ens, words, n);
    } else if (std::strcmp(command, "isready") == 0) {
        start_once(ens);
        ens_uci_send(ens, "readyok");
    } else if (std::strcmp(command, "go") == 0) {
        // An interface may send "go" without "isready" before it, so the machines may have to be
        // started here.
        start_once(ens);
        ens.main_busy.store(1);
        ens_go(ens, words, n);
        ens.main_busy.store(0);
        // Stored only once the move is over: while this count lags behind the queued "go" lines,
        // the reader answers "isready" itself.
        ens.go_lines_done.store(ens.go_lines_run);
    } else if (std::strcmp(command, "position") == 0) {
        copy_cut(ens.ens_position_line, sizeof ens.ens_position_line, line);
        // A position that could be read lifts the refusal left by an earlier one.
        ens.ens_position_refused_length = 0;
        ens.ens_position_refused_nul_at = 0;
    } else if (std::strcmp(command, "ucinewgame") == 0) {
        new_game(ens);
    } else if (std::strcmp(command, "quit") == 0) {
        return true;
    }
    return false;
}

}  // namespace brisel::ensemble
