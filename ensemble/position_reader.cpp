#include "ensemble/position_reader.h"

#include <cstdio>
#include <cstring>

#include "ensemble/ensemble.h"
#include "ensemble/text.h"
#include "toolkit/fen.h"

namespace brisel::ensemble {

namespace {

// Enough words for any stored line: a word and its separator take two characters.
constexpr int kMaxWords = Ensemble::kPositionRoom / 2 + 1;

// Appends word and a blank to text (room bytes). False when it does not fit.
bool append_word(char* text, std::size_t room, const char* word) {
    std::size_t used = std::strlen(text);
    std::size_t n = std::strlen(word);
    if (used + n + 1 >= room) return false;
    std::memcpy(text + used, word, n);
    text[used + n] = ' ';
    text[used + n + 1] = '\0';
    return true;
}

}  // namespace

int ens_read_position(const char* line, GoState& g, const char** refusal) {
    *refusal = nullptr;
    toolkit::rules_init(&g.board);
    copy_cut(g.position_text, sizeof g.position_text, "startpos");
    std::memset(g.moves_text, 0, sizeof g.moves_text);
    g.root_count = 0;

    char copy[Ensemble::kPositionRoom];
    char* words[kMaxWords];
    copy_cut(copy, sizeof copy, line);
    // Blanks and tabs separate the words, as in every other command line.
    int n = split_words(copy, " \t", words, kMaxWords);

    // The second word says what follows: "startpos" (then nothing or "moves") or "fen" (then
    // the FEN fields, and nothing or "moves"). Any other word, or none, is refused as an
    // unreadable FEN is, never taken for the start position.
    if (n < 2) {
        *refusal = "ligne sans startpos ni fen";
        return 0;
    }
    int next = 2;  // where "moves" must stand, when anything follows
    if (std::strcmp(words[1], "startpos") == 0) {
        // nothing to read before "moves"
    } else if (std::strcmp(words[1], "fen") == 0) {
        // The FEN fields run up to "moves"; the toolkit's reader checks them as the
        // judge's door does, so that no FEN passes here that the judge refuses.
        g.position_text[0] = '\0';
        int i = 2;
        while (i < n && std::strcmp(words[i], "moves") != 0) {
            if (!append_word(g.position_text, sizeof g.position_text, words[i])) {
                *refusal = "texte FEN de plus de 199 caracteres";
                return 0;
            }
            ++i;
        }
        if (g.position_text[0] != '\0') g.position_text[std::strlen(g.position_text) - 1] = '\0';
        toolkit::FenReport report{};
        if (!toolkit::rules_read_fen_text(&g.board, g.position_text, &report)) {
            copy_cut(g.refusal, sizeof g.refusal, report.text);
            *refusal = g.refusal;
            return 0;
        }
        copy_cut(g.fen_note, sizeof g.fen_note, report.note);
        next = i;
    } else {
        std::snprintf(g.refusal, sizeof g.refusal, "mot '%.20s' inconnu apres position (startpos ou fen attendu)",
                      words[1]);
        *refusal = g.refusal;
        return 0;
    }
    int moves_at = -1;
    if (next < n) {
        if (std::strcmp(words[next], "moves") != 0) {
            std::snprintf(g.refusal, sizeof g.refusal, "mot '%.20s' apres startpos (moves attendu)", words[next]);
            *refusal = g.refusal;
            return 0;
        }
        moves_at = next;
    }
    if (moves_at >= 0) {
        for (int i = moves_at + 1; i < n; ++i) {
            RulesMove move{};
            if (!find_move(g.board, words[i], &move)) {
                std::snprintf(g.refusal, sizeof g.refusal, "coup %.8s illegal (coup %d de la liste)",
                              words[i], i - moves_at);
                *refusal = g.refusal;
                return 0;
            }
            make_move(g.board, move);
            if (!append_word(g.moves_text, sizeof g.moves_text, words[i])) {
                *refusal = "liste de coups trop longue";
                return 0;
            }
        }
    }
    g.root_count = generate_moves(g.board, g.root_moves);
    return g.root_count;
}

}  // namespace brisel::ensemble
