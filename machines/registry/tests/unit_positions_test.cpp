// The eight units answer the positions they are sent alike, whatever their machine: a
// position that names none (an unreadable FEN, a line refused whole for its length or a
// NUL byte, a "position" line of other words) is answered "bestmove 0000" with its line, never a move of another position; a FEN that can be played is read
// as every door reads it; "ucinewgame" keeps the last position sent; a "quit" with words
// after it ends the unit. Each unit runs with its built-in image: without one its answers
// with a move are its fallback, which is a legal move of the position all the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machines/common/testing/uci_session.h"
#include "machines/common/unit_interface.h"
#include "toolkit/fen.h"

namespace brisel::machines {
namespace {

struct UnitSetting {
    const char* folder;
    const char* journal_variable;
    std::vector<std::string> cleared;
    const char* unreadable_info;
};

const UnitSetting kSettings[] = {
    {"fortea", "FA_JOURNAL", {"FA_VITESSE", "FA_ROM"}, "info string position FEN illisible"},
    {"mm4", "MM4_JOURNAL", {"MM4_VITESSE", "MM4_ROM"}, "info string position FEN illisible"},
    {"varlo65", "VARLO_JOURNAL", {"VARLO_VITESSE", "VARLO_ROM", "VARLO_MODULE"},
     "info string position recue illisible ou coup illegal"},
    // The AMS_ variables count when set at all, so none is cleared.
    {"amsterdam", "AMS_JOURNAL", {}, "info string position FEN illisible"},
    {"victoria", "VIC_JOURNAL", {"VIC_VITESSE"}, "info string position FEN illisible"},
    {"modena", "MOD_JOURNAL", {"MOD_VITESSE"}, "info string position FEN illisible"},
    {"corona", "COR_JOURNAL", {"COR_VITESSE"}, "info string position FEN illisible"},
    {"parex", "PAREX_JOURNAL", {"PAREX_ROM"}, "info string position FEN illisible"},
};

constexpr double kWait = 120;  // seconds; a power-on on a loaded machine included
const char* const kAfterE2e4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";

// The units this build has, each with its session settings.
std::vector<std::pair<const UnitInterface*, const UnitSetting*>> built_units() {
    std::vector<std::pair<const UnitInterface*, const UnitSetting*>> units;
    for (int i = 0; i < kUnitCount; ++i) {
        const UnitInterface* unit = unit_at(i);
        if (unit == nullptr) continue;
        const UnitSetting* setting = nullptr;
        for (const UnitSetting& s : kSettings)
            if (std::string(s.folder) == unit->folder) setting = &s;
        EXPECT_NE(setting, nullptr) << unit->folder;
        if (setting != nullptr) units.emplace_back(unit, setting);
    }
    return units;
}

testing::SessionUnit session_unit(const UnitInterface* unit, const UnitSetting& setting) {
    return {unit, setting.journal_variable, setting.cleared, nullptr};
}

// True when the bestmove line's move is legal in the FEN's position.
bool legal_in(const std::string& fen, const std::string& bestmove) {
    toolkit::RulesBoard board{};
    if (!toolkit::rules_read_fen_text(&board, fen.c_str(), nullptr)) return false;
    if (bestmove.rfind("bestmove ", 0) != 0) return false;
    const std::string text = bestmove.substr(9);
    toolkit::RulesMove move{};
    return toolkit::rules_find_move(&board, text.c_str(), &move) != 0;
}

std::string game_of(int moves) {
    std::string line = "position startpos moves";
    const char* shuffle[4] = {" g1f3", " g8f6", " f3g1", " f6g8"};
    for (int i = 0; i < moves; ++i) line += shuffle[i % 4];
    return line;
}

struct Case {
    std::vector<std::string> lines;  // sent before "go movetime 200"
    // The info line before "bestmove 0000" ("" for the unit's unreadable FEN line), or, when
    // legal_in is given, none: the answer is a legal move of that position.
    std::string info;
    std::string legal_in;
};

TEST(UnitPositions, EveryUnitAnswersThePositionSentOrNoMove) {
    const std::string long_line = "position startpos moves e2e4" + std::string(9000, ' ') + "e7e5";
    // A NUL byte does not make the line shorter, nor its tail a command of its own.
    const std::string nul_line = std::string("position startpos moves e2e4") + '\0' + std::string(9000, ' ') + "quit";
    const auto refused_line = [](const std::string& line) {
        return "info string position refusee : ligne de " + std::to_string(line.size()) +
               " caracteres, une ligne en tient au plus 8191";
    };
    // A line that fits but holds a NUL byte: what precedes the NUL is a position, not the
    // one sent.
    const std::string short_nul_line = std::string("position startpos moves e2e4") + '\0' + " e7e5";
    const std::string short_nul_refusal =
        "info string position refusee : ligne de 34 caracteres avec un octet nul (caractere 29)";
    const std::vector<Case> cases = {
        // No position: an empty board, a FEN without fields, an unreadable FEN with moves after it.
        {{"position fen 8/8/8/8/8/8/8/8 w - - 0 1"}, "", ""},
        {{"position fen 4k3/8/8/8/8/8/8/8 w - - 0 1 moves e1e2"}, "", ""},
        // Positions the units read as every door does: a castling right without its rook left
        // out, the fields not given taking their usual values.
        {{"position fen 4k3/8/8/8/8/8/8/4K2R w KQ - 0 1"}, "", "4k3/8/8/8/8/8/8/4K2R w K - 0 1"},
        {{"position fen 8/8/8/8/8/8/8/K6k b"}, "", "8/8/8/8/8/8/8/K6k b - - 0 1"},
        {{"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq moves e2e4"}, "", kAfterE2e4},
        // Lines refused whole at "position".
        {{"position startpos", long_line}, refused_line(long_line), ""},
        {{"position startpos", nul_line}, refused_line(nul_line), ""},
        {{"position startpos", short_nul_line}, short_nul_refusal, ""},
        {{"position startpos", short_nul_line, "ucinewgame"}, short_nul_refusal, ""},
        {{game_of(1300)}, "info string position refusee : 1303 mots, une ligne en tient au plus 1299", ""},
        {{game_of(1200)}, "info string position refusee : 1200 coups, la partie en tient au plus 1199", ""},
        // Lines that name no position, each after a position that can be played: refused
        // as an unreadable FEN is, never read as the start position or the one before.
        {{"position startpos moves e2e4", "position fen"}, "", ""},
        {{"position startpos moves e2e4", "position Fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1"}, "", ""},
        {{"position startpos moves e2e4", "position 4k3/8/8/8/8/8/8/4K3 w - - 0 1"}, "", ""},
        {{"position startpos moves e2e4", "position"}, "", ""},
        {{"position startpos moves e2e4", "position startpos move d2d4"}, "", ""},
        {{"position startpos moves e2e4", "position startpos d2d4"}, "", ""},
        {{"position startpos moves"}, "", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        // The start position's fields pass the same check as any FEN's.
        {{"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 7"}, "", ""},
        {{"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - x 1 moves e2e4"}, "", ""},
        {{"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR white KQkq - 0 1"}, "", ""},
        // "ucinewgame" keeps the last position sent, refused or not.
        {{"position startpos moves e2e4", "ucinewgame"}, "", kAfterE2e4},
        {{"position fen 8/8/8/8/8/8/8/8 w - - 0 1", "ucinewgame"}, "", ""},
        {{"position startpos", long_line, "ucinewgame"}, refused_line(long_line), ""},
    };
    for (const auto& [unit, setting] : built_units()) {
        SCOPED_TRACE(unit->folder);
        testing::UciSession s(session_unit(unit, *setting), nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.lines.back().substr(0, 60));
            for (const std::string& line : c.lines) s.send(line);
            s.send("go movetime 200");
            if (!c.legal_in.empty()) {
                const std::string best = s.wait_for("bestmove", kWait);
                EXPECT_TRUE(legal_in(c.legal_in, best)) << best;
                continue;
            }
            const std::string info = c.info.empty() ? std::string(setting->unreadable_info) : c.info;
            EXPECT_EQ(s.wait_for(info.substr(0, 30), kWait), info);
            EXPECT_EQ(s.wait_for("bestmove", kWait), "bestmove 0000");
        }
        // The unit still serves: the NUL line's tail did not end it.
        s.send("isready");
        EXPECT_EQ(s.wait_for("readyok", kWait), "readyok");
        EXPECT_TRUE(s.wait_journal("FEN : roque 'Q' ignore (sans sa tour)", kWait)) << s.journal();
        s.finish();
    }
}

// "quit" with words after it ends the unit's main while its input is still open.
TEST(UnitPositions, QuitWithWordsAfterItEndsEveryUnit) {
    for (const auto& [unit, setting] : built_units()) {
        SCOPED_TRACE(unit->folder);
        testing::UciSession s(session_unit(unit, *setting), nullptr);
        s.send("isready");
        EXPECT_EQ(s.wait_for("readyok", kWait), "readyok");
        s.send("quit now");
        EXPECT_TRUE(s.wait_main_return(kWait));
        s.finish();
    }
}

}  // namespace
}  // namespace brisel::machines
