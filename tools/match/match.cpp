/*
 * Plays games between two engine processes on several threads and turns the records into counts
 * and an Elo estimate. read_openings() checks the move lists on the referee, then play_match()
 * hands out game numbers to workers, each with its own pair of engines, and play_game() asks the
 * engines for moves in turn until the referee, the clock or a failure ends the game. The workers
 * share the game counter and, under one lock, the results, the PGN file and the progress output.
 * The search tables must be filled before the first referee is used, so both public entry points
 * see to that.
 */
#include "tools/match/match.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "kelno/search/bitboard.h"
#include "kelno/search/game_referee.h"
#include "kelno/search/position_keys.h"
#include "platform/process.h"
#include "platform/tests/child_process.h"

namespace Kelno::Match {

namespace {

using kelno::GameReferee;
using kelno::RulesEnd;
using platform::testing::ChildProcess;
using platform::testing::seconds_now;

constexpr double kNodesAnswerSeconds = 600.0;
// The answers outside the search ("uciok", "readyok"): a loaded machine can delay an engine
// that loads its networks for far longer than the exchange itself takes.
constexpr double kHandshakeSeconds = 120.0;

// Splits at any white space, so a carriage return left at the end of a line is dropped and a blank
// line gives an empty list.
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Options are sent between the two handshakes, so "readyok" comes after the engine has taken them
// in. On false the caller closes the engine, which play_game then sees as not started.
bool prepare(ChildProcess& e, const EngineSetup& setup) {
    if (!e.started()) return false;
    e.send("uci");
    if (!e.wait_for("uciok", kHandshakeSeconds)) return false;
    for (const auto& [name, value] : setup.options) e.send("setoption name " + name + " value " + value);
    e.send("isready");
    return e.wait_for("readyok", kHandshakeSeconds);
}

// Plays one game with engines that are already prepared. The parameter white is an engine index,
// while the result is from White's side: with white = 1, a win for engine 1 is recorded as 1. Each
// way out is a return, and a draw leaves the result at its default of 0.
GameRecord play_game(ChildProcess* engines[2], const MatchSettings& s, int number, int white,
                     const std::string& opening) {
    GameRecord game;
    game.number = number;
    game.white = white;
    game.opening = opening;
    GameReferee referee;
    // The opening moves go into the game's own list, so they are sent to the engines and written
    // to the PGN like played moves.
    for (const std::string& m : words(opening))
        if (referee.play(m)) game.moves.push_back(m);
    for (int e = 0; e < 2; ++e) {
        // An engine that did not start, or gave no "uciok" and "readyok", was closed.
        bool ready = engines[e]->started();
        if (ready) {
            engines[e]->send("ucinewgame");
            engines[e]->send("isready");
            ready = engines[e]->wait_for("readyok", kHandshakeSeconds);
        }
        if (!ready) {
            game.end = GameEnd::no_answer;
            game.offender = e;
            // The engine that is not ready loses. Engine 0 is asked first, so if neither is ready
            // the game counts against engine 0 alone.
            game.result = e == white ? -1 : 1;
            game.detail = engines[e]->started() ? "no readyok after ucinewgame" : "not ready at its start";
            return game;
        }
    }
    long long clock[2] = {s.base_ms, s.base_ms};  // by colour
    double latency[2] = {0.0, 0.0};               // by engine
    // Counts only the moves the engines play; the opening does not use up max_plies.
    for (int ply = 0;; ++ply) {
        // The rules are looked at before the move limit, so a mate on the last permitted ply still
        // counts as mate.
        const RulesEnd end = referee.end();
        if (end != RulesEnd::none) {
            switch (end) {
                case RulesEnd::checkmate:
                    game.end = GameEnd::checkmate;
                    // The side to move is the one that is mated, so White to move means that White
                    // lost.
                    game.result = referee.position().side_to_move() == kelno::white ? -1 : 1;
                    break;
                case RulesEnd::stalemate:
                    game.end = GameEnd::stalemate;
                    break;
                case RulesEnd::repetition:
                    game.end = GameEnd::repetition;
                    break;
                case RulesEnd::fifty_moves:
                    game.end = GameEnd::fifty_moves;
                    break;
                default:
                    game.end = GameEnd::material;
                    break;
            }
            return game;
        }
        if (ply >= s.max_plies) {
            game.end = GameEnd::move_limit;
            return game;
        }
        const int colour = referee.position().side_to_move() == kelno::white ? 0 : 1;
        // Turns a colour into an engine index: with white = 1, colour 0 gives engine 1 and colour
        // 1 gives engine 0.
        const int mover = colour == 0 ? white : 1 - white;
        ChildProcess& engine = *engines[mover];
        // Ends the game against the engine to move and returns the finished record, so callers
        // write "return lose(...)".
        auto lose = [&](GameEnd why, const std::string& detail) {
            game.end = why;
            game.offender = mover;
            game.detail = detail;
            game.result = colour == 0 ? -1 : 1;
            return game;
        };
        // The whole game is sent from the start position each time, which lets the engine see
        // repetitions.
        std::string position = "position startpos";
        if (!game.moves.empty()) {
            position += " moves";
            for (const std::string& m : game.moves) position += " " + m;
        }
        engine.send(position);
        // The pipe and scheduling latency of this engine, measured while it is idle: a loaded
        // machine adds it to every answer, and the engine cannot help it.
        const double ping = engine.ping(kHandshakeSeconds);
        if (ping < 0) return lose(GameEnd::no_answer, "no readyok before the move");
        // The largest round trip of this engine so far in the game, so one quick ping does not
        // shrink the allowance.
        latency[mover] = std::max(latency[mover], ping);
        // Must come before "go": the engine's own time is read from the transcript later, and info
        // lines of an earlier search would be taken for this one's.
        engine.clear_transcript();
        const double t0 = seconds_now();
        if (s.nodes > 0)
            engine.send("go nodes " + std::to_string(s.nodes));
        else
            engine.send("go wtime " + std::to_string(std::max(1LL, clock[0])) + " btime " +
                        std::to_string(std::max(1LL, clock[1])) + " winc " + std::to_string(s.increment_ms) +
                        " binc " + std::to_string(s.increment_ms));
        std::string line;
        // At a clock an engine that has not answered well after its time has lost anyway; at a
        // fixed node count nothing bounds the search's time but the machine's load, so only an
        // engine that stays silent for minutes is taken as hung.
        const double wait_s =
            s.nodes > 0 ? kNodesAnswerSeconds
                        : double(std::max(0LL, clock[colour]) + s.grace_ms) / 1000.0 + 5.0 + latency[mover];
        const bool answered = engine.wait_for("bestmove", wait_s, &line);
        const double wall_s = seconds_now() - t0;
        if (!answered)
            return lose(GameEnd::no_answer,
                        "no bestmove after " + std::to_string(std::llround(wall_s * 1000)) + " ms");
        if (s.nodes == 0) {
            // Judged as the engine's own match tests judge a move: its own count against its
            // clock, and the measured time beyond the pipe's latency.
            platform::testing::MoveClock timing;
            timing.clock_left_s = double(clock[colour]) / 1000.0;
            timing.wall_s = wall_s;
            timing.own_s = platform::testing::last_info_time_ms(engine.transcript(), 0) / 1000.0;
            timing.latency_s = latency[mover];
            const std::string fault = platform::testing::clock_fault(timing, double(s.grace_ms) / 1000.0);
            // Time is judged before the move itself, so a late answer is a time loss even if its
            // move is also illegal.
            if (!fault.empty()) return lose(GameEnd::time_loss, line + ": " + fault);
            // The charge comes off first and the increment is added after the move: 10000 ms left,
            // 0.25 s charged and an increment of 100 ms leave 9850 ms.
            clock[colour] -= std::llround(platform::testing::clock_charge(timing) * 1000.0);
            clock[colour] += s.increment_ms;
        }
        const std::vector<std::string> answer = words(line);
        // The first word is "bestmove" and the second the move. play() both checks the move and
        // makes it on the board, so the move list below must grow only after it succeeds, or the
        // two would disagree.
        if (answer.size() < 2 || !referee.play(answer[1])) return lose(GameEnd::illegal_move, line);
        game.moves.push_back(answer[1]);
    }
}

std::string result_text(int result) { return result > 0 ? "1-0" : result < 0 ? "0-1" : "1/2-1/2"; }

// Writes the moves in the engines' own notation, without move numbers. Games are numbered from 0
// inside the program and from 1 in the file. The caller must hold the lock, since all workers
// write to the same stream.
void write_pgn(std::ofstream& out, const GameRecord& g, const MatchSettings& s) {
    out << "[Event \"kelno_match\"]\n[Round \"" << g.number + 1 << "\"]\n[White \"" << s.engines[g.white].name
        << "\"]\n[Black \"" << s.engines[1 - g.white].name << "\"]\n[Result \"" << result_text(g.result)
        << "\"]\n[Termination \"" << game_end_name(g.end) << (g.detail.empty() ? "" : ": " + g.detail)
        << "\"]\n\n";
    for (std::size_t i = 0; i < g.moves.size(); ++i) out << (i ? " " : "") << g.moves[i];
    out << " " << result_text(g.result) << "\n\n";
}

}  // namespace

const char* game_end_name(GameEnd end) {
    switch (end) {
        case GameEnd::checkmate:
            return "checkmate";
        case GameEnd::stalemate:
            return "stalemate";
        case GameEnd::repetition:
            return "repetition";
        case GameEnd::fifty_moves:
            return "fifty moves";
        case GameEnd::material:
            return "insufficient material";
        case GameEnd::move_limit:
            return "move limit";
        case GameEnd::time_loss:
            return "time loss";
        case GameEnd::illegal_move:
            return "illegal move";
        case GameEnd::no_answer:
            return "no answer";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

MatchSummary summarise(const std::vector<GameRecord>& games) {
    MatchSummary m;
    for (const GameRecord& g : games) {
        // Turns White's result into the first engine's: a result of 1 with engine 1 as White
        // becomes -1, a loss for engine 0.
        const int first = g.white == 0 ? g.result : -g.result;
        if (first > 0)
            ++m.wins;
        else if (first < 0)
            ++m.losses;
        else
            ++m.draws;
        // The offender is -1 for games that ended by the rules or the move limit, and must not be
        // used as an index then.
        if (g.offender >= 0) {
            if (g.end == GameEnd::time_loss) ++m.time_losses[g.offender];
            if (g.end == GameEnd::illegal_move) ++m.illegal_moves[g.offender];
            if (g.end == GameEnd::no_answer) ++m.no_answers[g.offender];
        }
    }
    return m;
}

// Takes the spread of the game scores around their mean and puts 1.96 standard errors on each
// side. For 10 wins, 20 draws and 10 losses the score is 0.5, the variance 0.125 and the margin
// about 0.11, which gives 0 Elo with an interval of about -77 to +77.
EloEstimate elo_estimate(int wins, int draws, int losses) {
    EloEstimate e;
    const double n = wins + draws + losses;
    // With no games the divisions below would be by zero; the estimate stays all zeros.
    if (n == 0) return e;
    const double s = (wins + 0.5 * draws) / n;
    const double var = (wins * (1 - s) * (1 - s) + draws * (0.5 - s) * (0.5 - s) + losses * s * s) / n;
    // When all games end alike the variance is 0 and the interval shrinks to a point: wins only
    // give about +2400 for all three figures.
    const double margin = 1.96 * std::sqrt(var / n);
    // Scores of 0 or 1 give infinite differences; they are held just inside.
    auto elo = [](double x) {
        x = std::min(std::max(x, 1e-6), 1 - 1e-6);
        return -400.0 * std::log10(1.0 / x - 1.0);
    };
    e.score = s;
    e.elo = elo(s);
    e.low = elo(s - margin);
    e.high = elo(s + margin);
    return e;
}

bool check_scratch_folder(const std::string& folder, std::string* error) {
    std::error_code ec;
    // The form with an error code reports a path that cannot be examined as false instead of
    // throwing.
    if (std::filesystem::is_directory(folder, ec)) return true;
    *error = "scratch folder " + folder + ": " +
             (std::filesystem::exists(folder, ec) ? "not a folder" : "no such folder");
    return false;
}

namespace {

// The search core's tables are filled once per process: matches run side by side on threads
// of one process would otherwise fill them at the same time, and the key table's insertion
// loop can then chase the other thread's entries for ever.
void init_search_tables() {
    // A second thread that arrives during the filling waits until it is done, so no caller goes on
    // with half-filled tables.
    static std::once_flag once;
    std::call_once(once, [] {
        kelno::bitboard_tables_init();
        kelno::position_keys_init();
    });
}

}  // namespace

// Replays each line on a new referee and keeps its text unchanged. Lines are added to what the
// list already holds, and those read before a bad line stay in it after a failure.
bool read_openings(const std::string& path, std::vector<std::string>* openings, std::string* error) {
    init_search_tables();
    std::ifstream in(path);
    if (!in) {
        *error = path + ": cannot open";
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::vector<std::string> moves = words(line);
        // The test for an empty line must come first, as the next one reads the first word.
        // Skipped lines still count, so the number in an error matches the file.
        if (moves.empty() || moves[0][0] == '#') continue;
        GameReferee referee;
        for (const std::string& m : moves)
            if (!referee.play(m)) {
                *error = path + ": line " + std::to_string(number) + ": illegal move " + m;
                return false;
            }
        openings->push_back(line);
    }
    if (openings->empty()) {
        *error = path + ": no openings";
        return false;
    }
    return true;
}

// Needs at least one opening in the settings. Workers take the next free game number until none is
// left, so a slow game holds up only its own thread.
std::vector<GameRecord> play_match(const MatchSettings& s) {
    init_search_tables();
    // Sized in advance and filled by game number, so the returned order does not depend on which
    // game ends first; done holds the finished games for the running tally.
    std::vector<GameRecord> games(static_cast<std::size_t>(s.games));
    std::atomic<int> next{0};
    std::mutex lock;
    std::vector<GameRecord> done;
    std::ofstream pgn;
    if (!s.pgn_path.empty()) pgn.open(s.pgn_path, std::ios::app);
    // The engines' output files are named for this process and this run, so matches run side
    // by side in one folder never read each other's engines.
    static std::atomic<int> runs{0};
    const std::string run_tag = std::to_string(platform::process_id()) + "_" + std::to_string(runs.fetch_add(1));
    std::vector<std::thread> workers;
    for (int w = 0; w < s.concurrency; ++w)
        workers.emplace_back([&, w] {
            // Each worker keeps its pair from game to game, so the processes start once unless a
            // game fails.
            std::unique_ptr<ChildProcess> engines[2];
            for (;;) {
                const int n = next.fetch_add(1);
                if (n >= s.games) break;
                // A fresh pair after a failure, so one broken game does not spoil the rest.
                for (int e = 0; e < 2; ++e)
                    if (!engines[e]) {
                        engines[e] = std::make_unique<ChildProcess>(
                            s.engines[e].command,
                            ChildProcess::OutputFile{s.scratch_folder + "/match_" + run_tag + "_" +
                                                     std::to_string(w) + "_" + std::to_string(e) + ".out"},
                            true);
                        // A closed engine is still passed on: play_game finds it not started and
                        // records the game as "no answer" instead of leaving a gap.
                        if (!prepare(*engines[e], s.engines[e])) engines[e]->finish();
                    }
                // Games 2k and 2k + 1 share an opening, and n % 2 swaps the colours between them.
                // With 3 openings, games 0 and 1 use the first, and games 6 and 7 use it again.
                const std::string& opening = s.openings[static_cast<std::size_t>(n / 2) % s.openings.size()];
                ChildProcess* pair[2] = {engines[0].get(), engines[1].get()};
                GameRecord g = play_game(pair, s, n, n % 2, opening);
                // Both engines are dropped, since one that gave no answer could still send a late
                // "bestmove" into the next game. After a time loss the answer has been read, so
                // the pair is kept.
                if (g.end == GameEnd::no_answer || g.end == GameEnd::illegal_move)
                    for (auto& e : engines) e.reset();
                // Held to the end of this pass, so the record, the PGN entry and the progress line
                // of one game are not mixed with another's.
                std::lock_guard<std::mutex> hold(lock);
                games[static_cast<std::size_t>(n)] = g;
                done.push_back(g);
                if (pgn.is_open()) {
                    write_pgn(pgn, g, s);
                    // Flushed after each game, so the finished games are in the file if the match
                    // is stopped early.
                    pgn.flush();
                }
                if (s.progress) {
                    const MatchSummary m = summarise(done);
                    std::fprintf(stderr, "game %d: %s - %s %s (%s%s%s), %s: +%d =%d -%d\n", n + 1,
                                 s.engines[g.white].name.c_str(), s.engines[1 - g.white].name.c_str(),
                                 result_text(g.result).c_str(), game_end_name(g.end),
                                 g.detail.empty() ? "" : ": ", g.detail.c_str(), s.engines[0].name.c_str(),
                                 m.wins, m.draws, m.losses);
                }
            }
        });
    // The workers use this function's local variables by reference, so all of them must end before
    // it returns.
    for (std::thread& t : workers) t.join();
    return games;
}

}  // namespace Kelno::Match
