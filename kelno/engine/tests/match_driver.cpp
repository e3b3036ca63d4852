/*
 * Two engine processes are played against each other over UCI, and each game is recorded with its
 * moves, its ending and the lowest clock seen. After a handshake, play_match reuses both processes
 * for the whole match and hands each game to play_game. There a GameReferee holds the position and
 * judges moves and endings, while the driver keeps the clocks and charges them from measured
 * times. A missing answer, a late one or an illegal move ends the game with its own GameEnd value.
 * adjudicate applies the same referee to a finished move list without any engine.
 */
#include "kelno/engine/tests/match_driver.h"

#include <algorithm>
#include <memory>
#include <sstream>

#include "kelno/engine/tests/uci_process.h"
#include "kelno/search/game_referee.h"

namespace kelno::testing {

namespace {

// The driver's ending of a game the rules end.
GameEnd rules_end(RulesEnd end) {
    // There is no default case, so a compiler with switch warnings on can point out a RulesEnd
    // value added without a case here. The return at the end covers values outside the list.
    switch (end) {
        case RulesEnd::none:
            return GameEnd::none;
        case RulesEnd::checkmate:
            return GameEnd::checkmate;
        case RulesEnd::stalemate:
            return GameEnd::stalemate;
        case RulesEnd::repetition:
            return GameEnd::repetition;
        case RulesEnd::fifty_moves:
            return GameEnd::fifty_moves;
        case RulesEnd::material:
            return GameEnd::material;
    }
    return GameEnd::none;
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// isready is sent only after uciok, and each answer may take up to 30 seconds. False means that
// this engine can't be used for a game.
bool handshake(UciProcess& engine) {
    engine.send("uci");
    if (!engine.wait_for("uciok", 30)) return false;
    engine.send("isready");
    return engine.wait_for("readyok", 30);
}

// opening holds moves separated by spaces, legal from the start position. They go into the record
// as well, because the position command is built from it.
GameRecord play_game(UciProcess& white_engine, UciProcess& black_engine, const MatchSettings& settings,
                     const std::string& opening) {
    GameRecord game;
    GameReferee referee;
    for (const std::string& m : words(opening)) {
        referee.play(m);
        game.moves.push_back(m);
    }
    long long clock[2] = {settings.base_ms, settings.base_ms};
    double latency[2] = {0.0, 0.0};
    game.lowest_clock_ms = settings.base_ms;
    // The processes carry over from the previous game, so both are told of a new one and must be
    // ready before any clock runs.
    for (UciProcess* e : {&white_engine, &black_engine}) {
        e->send("ucinewgame");
        e->send("isready");
        if (!e->wait_for("readyok", 30)) {
            game.end = GameEnd::no_answer;
            return game;
        }
    }
    for (;;) {
        // The ending is checked before an engine is asked, so an opening or move that ends the
        // game never leads to a search without moves.
        const GameEnd end = rules_end(referee.end());
        if (end != GameEnd::none) {
            game.end = end;
            return game;
        }
        const Colour us = referee.position().side_to_move();
        UciProcess& engine = us == white ? white_engine : black_engine;
        // The engine gets the whole game from the start position rather than a FEN, which lets it
        // see repetitions.
        std::string position = "position startpos";
        if (!game.moves.empty()) {
            position += " moves";
            for (const std::string& m : game.moves) position += " " + m;
        }
        engine.send(position);
        // The pipe and scheduling latency of this engine, measured while it is idle; a
        // loaded machine adds it to every answer, and the engine cannot help it.
        const double ping = engine.ping(30.0);
        if (ping < 0) {
            game.end = GameEnd::no_answer;
            return game;
        }
        // The highest ping of the game so far is kept per colour, so one quick ping doesn't take
        // away the allowance.
        latency[us] = std::max(latency[us], ping);
        // Marks where this answer starts in the transcript, so that an info time from an earlier
        // move isn't taken for this one.
        const std::size_t from = engine.transcript().size();
        const double t0 = seconds_now();
        engine.send("go wtime " + std::to_string(clock[white]) + " btime " + std::to_string(clock[black]) +
                    " winc " + std::to_string(settings.increment_ms) + " binc " +
                    std::to_string(settings.increment_ms));
        std::string line;
        // The wait goes on 5 seconds past clock, grace and latency, so that a late move still
        // arrives and is judged as a time loss instead of no answer. With 10000 ms left, 200 ms
        // grace and 0.1 s latency it lasts 15.3 seconds.
        if (!engine.wait_for("bestmove", double(clock[us] + settings.grace_ms) / 1000.0 + 5.0 + latency[us],
                             &line)) {
            game.end = GameEnd::no_answer;
            return game;
        }
        platform::testing::MoveClock timing;
        timing.wall_s = seconds_now() - t0;
        timing.own_s = platform::testing::last_info_time_ms(engine.transcript(), from) / 1000.0;
        timing.latency_s = latency[us];
        timing.clock_left_s = double(clock[us]) / 1000.0;
        const std::string fault = platform::testing::clock_fault(timing, double(settings.grace_ms) / 1000.0);
        if (!fault.empty()) {
            game.end = GameEnd::time_loss;
            game.detail = line + ": " + fault;
            return game;
        }
        // The charge is cut to whole milliseconds before the increment is added: 1000 ms left,
        // 0.2505 s charged and an increment of 100 leave 850. The lowest clock is taken after the
        // increment.
        clock[us] -= static_cast<long long>(platform::testing::clock_charge(timing) * 1000.0);
        clock[us] += settings.increment_ms;
        game.lowest_clock_ms = std::min(game.lowest_clock_ms, clock[us]);
        const std::vector<std::string> answer = words(line);
        // The second word of the bestmove line is the move. referee.play both tests and plays it,
        // and the record gets it only afterwards, so the two stay in step.
        if (answer.size() < 2 || !referee.play(answer[1])) {
            game.end = GameEnd::illegal_move;
            game.detail = line;
            return game;
        }
        game.moves.push_back(answer[1]);
    }
}

}  // namespace

const char* game_end_name(GameEnd end) {
    switch (end) {
        case GameEnd::none:
            return "none";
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
        case GameEnd::illegal_move:
            return "illegal move";
        case GameEnd::time_loss:
            return "time loss";
        case GameEnd::no_answer:
            return "no answer";
    }
    return "?";
}

// Colours swap with each game and the openings are used in turn, so openings must not be empty.
// With three openings, game 4 takes opening 1 and has first as White.
std::vector<GameRecord> play_match(const MatchSettings& settings) {
    UciProcess first("match_first");
    UciProcess second("match_second");
    std::vector<GameRecord> games;
    // A failed handshake is returned as a single record without moves, so callers find it among
    // the games like any other ending.
    if (!handshake(first) || !handshake(second)) {
        GameRecord failed;
        failed.end = GameEnd::no_answer;
        games.push_back(failed);
        return games;
    }
    for (int i = 0; i < settings.games; ++i) {
        const std::string& opening = settings.openings[std::size_t(i) % settings.openings.size()];
        games.push_back(i % 2 == 0 ? play_game(first, second, settings, opening)
                                   : play_game(second, first, settings, opening));
    }
    return games;
}

// Replays the moves from the start position and judges the ending once, after the last of them;
// GameEnd::none means that the game could go on. legal must point to a bool, as it is written
// before the first move.
GameEnd adjudicate(const std::vector<std::string>& moves, bool* legal) {
    GameReferee referee;
    *legal = true;
    for (const std::string& m : moves)
        if (!referee.play(m)) {
            *legal = false;
            return GameEnd::illegal_move;
        }
    return rules_end(referee.end());
}

}  // namespace kelno::testing
