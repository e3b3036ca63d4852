// End to end with every machine's image built in: the engine executable plays kelno at
// 60 s + 0.6 s, driven by the match tool. Each machine proposes a move at least once (the
// journal's move lines name every machine's proposal), and the engine makes no illegal move
// and loses no time. A build without all eight images skips, naming the machines absent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "ensemble/tests/engine_process.h"
#include "platform/process.h"
#include "tools/match/match.h"

namespace brisel::ensemble {
namespace {

// The machines as the journal names them: in the start's lines, and in the move lines.
struct Machine {
    const char* full_name;
    const char* short_name;
};
constexpr Machine kMachines[] = {
    {"Novag Constellation Forte A", "Forte A"}, {"Mephisto MM IV (v7.10)", "MM IV"},
    {"Quorvelle Varlo65 C", "Varlo65 C"},       {"Mephisto Amsterdam", "Amsterdam"},
    {"Conchess Plymate Victoria", "Victoria"},  {"Mephisto Modena", "Modena"},
    {"Saitek Corona", "Corona"},                {"Fidelity Par Excellence", "Par Excellence"},
};

std::vector<std::string> file_lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The machines the engine journals as absent at its start ("... : absente (...)").
std::string absent_machines(const std::string& journal) {
    testing::EngineProcess e("machines_game_start", journal);
    e.send("uci");
    e.wait_for("uciok", 120);
    e.send("isready");
    e.wait_for("readyok", 120);
    e.send("quit");
    e.finish();
    std::string absent;
    for (const std::string& l : file_lines(journal)) {
        const std::size_t at = l.find(" : absente (");
        if (at == std::string::npos) continue;
        for (const Machine& m : kMachines)
            if (l.find(m.full_name) != std::string::npos)
                absent += std::string(absent.empty() ? "" : ", ") + m.full_name;
    }
    return absent;
}

TEST(MachinesGame, EveryMachineProposesInAGameAgainstKelno) {
#if defined(BRISEL_SANITIZED)
    GTEST_SKIP() << "clock games are played by the native builds";
#endif
    const std::string start_journal = testing::scratch_path("machines_game_start.txt");
    const std::string absent = absent_machines(start_journal);
    if (!absent.empty()) GTEST_SKIP() << "images not built in: " << absent;
    ASSERT_FALSE(file_lines(start_journal).empty()) << "no journal at " << start_journal;

    const std::string journal = testing::scratch_path("machines_game_journal.txt");
    std::remove(journal.c_str());
    platform::env_set("BRISEL_JOURNAL", journal.c_str());
    Kelno::Match::MatchSettings s;
    s.engines[0] = {testing::engine_path(), "brisel", {}};
    s.engines[1] = {KELNO_ENGINE, "kelno", {{"Hash", "16"}}};
    s.games = 1;  // brisel has White
    s.base_ms = 60000;
    s.increment_ms = 600;
    // A loaded machine leaves a process unrun for up to about a second (the other clock games
    // grant the same).
    s.grace_ms = 1000;
    // Thirty moves each, a few minutes: the machines have proposed by then, and the clocks
    // have been used well beyond the first moves' share.
    s.max_plies = 60;
    s.openings = {""};
    const std::string folder = testing::scratch_path("machines_game");
    std::filesystem::create_directories(folder);
    s.scratch_folder = folder;
    s.progress = false;
    const std::vector<Kelno::Match::GameRecord> games = Kelno::Match::play_match(s);
    ASSERT_EQ(games.size(), 1u);
    const Kelno::Match::GameRecord& g = games[0];
    std::string moves;
    for (const std::string& m : g.moves) moves += " " + m;
    EXPECT_EQ(g.offender, -1) << Kelno::Match::game_end_name(g.end) << ": " << g.detail << "\nmoves:" << moves;

    // The journal's move lines: "coup [...] Forte A=e2e4(12) MM IV=-(0) ... -> e2e4 | ...".
    std::map<std::string, int> proposals;
    int move_lines = 0;
    const std::vector<std::string> lines = file_lines(journal);
    for (const std::string& l : lines) {
        if (l.find(" coup [") == std::string::npos) continue;
        ++move_lines;
        for (const Machine& m : kMachines) {
            const std::string name = m.short_name;
            const std::regex proposal(name + "=[a-h][1-8][a-h][1-8][qrbn]?\\(");
            if (std::regex_search(l, proposal)) ++proposals[name];
        }
    }
    EXPECT_GT(move_lines, 0) << journal;
    std::string report;
    for (const Machine& m : kMachines) {
        const std::string name = m.short_name;
        report += " " + name + "=" + std::to_string(proposals[name]);
        EXPECT_GT(proposals[name], 0) << name << " never proposed a move in " << move_lines << " moves";
    }
    std::printf("proposals in %d moves (%s, %zu plies):%s\n", move_lines, Kelno::Match::game_end_name(g.end),
                g.moves.size(), report.c_str());
}

}  // namespace
}  // namespace brisel::ensemble
