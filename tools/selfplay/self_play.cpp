/*
 * Generates training games by letting an engine play both sides, and appends them to a data file.
 * Worker threads each own a Player, claim game numbers from a shared counter, and leave finished
 * games in a map guarded by one mutex. The calling thread takes them out in number order, writes
 * them and decides when to stop. A game's random opening comes from the seed and its number alone,
 * and the engine's search state is reset before each game. An existing file is scanned first,
 * which gives the write offset, the totals and the next game number.
 */
#include "tools/selfplay/self_play.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "kelno/engine/engine.h"
#include "kelno/search/reported_score.h"
#include "kelno/search/game_referee.h"
#include "kelno/search/bitboard.h"
#include "kelno/search/position_keys.h"
#include "kelno/search/steady_clock.h"
#include "tools/nettrain/training_data.h"

namespace Kelno::SelfPlay {

namespace {

using kelno::GameReferee;
using kelno::RulesEnd;
using Training::TrainingGame;
using Training::TrainingPosition;

// splitmix64: one stream per game, from the seed and the game number.
class GameRandom {
  public:
    // Adding 1 to the game number keeps game 0 from multiplying to zero, so its constant still
    // enters the state.
    GameRandom(std::uint64_t seed, std::uint64_t game)
        : state_(seed * 0x9E3779B97F4A7C15ull ^ (game + 1) * 0xD1B54A32D192ED03ull) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. n must be positive, since zero would divide by zero.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

  private:
    std::uint64_t state_;
};

constexpr int kMateLike = 31000;        // scores beyond this are mates or tablebase wins
constexpr int kWinAdjudication = 2500;  // both sides agree this clearly for a few plies
// Plies in a row, so six means three searches from each side.
constexpr int kWinPlies = 6;
constexpr int kDrawAdjudication = 12;
constexpr int kDrawPlies = 12;
// Counted from the end of the random opening, not from the starting position.
constexpr int kDrawFromPly = 120;
// A game that gets this far keeps result 0, a draw.
constexpr int kMaxPlies = 400;
constexpr int kOpeningTries = 50;

}  // namespace

TrainingPosition pack_position(const kelno::Position& pos, int score) {
    TrainingPosition t;
    t.occupancy = pos.pieces();
    int i = 0;
    // Walks the occupied squares from the lowest bit up; b &= b - 1 clears the bit just handled.
    // The n-th piece stored therefore belongs to the n-th set bit of occupancy: with bits 0, 4 and
    // 7 set, index 1 is the piece on square 4.
    for (kelno::Bitboard b = t.occupancy; b != 0; b &= b - 1)
        t.set_piece_at_index(i++, pos.piece_on(kelno::Square(__builtin_ctzll(b))));
    t.score = static_cast<std::int16_t>(score);
    t.side_to_move = static_cast<std::uint8_t>(pos.side_to_move());
    // Capped at 255 because the field has eight bits and a larger count would wrap to a small one.
    t.halfmove_clock = static_cast<std::uint8_t>(std::min(pos.halfmove_clock(), 255));
    return t;
}

namespace {

// One engine with its own search thread and table, and what its last search reported.
class Player {
  public:
    // The listeners capture this, so a Player has to stay at one address for as long as its engine
    // lives; the workers hold it through a unique_ptr.
    explicit Player(const SelfPlaySettings& s) {
        engine_.set_no_moves_listener([](const kelno::InfoShort&) {});
        engine_.set_iteration_listener([](const kelno::InfoIteration&) {});
        engine_.set_network_check_listener([](std::string_view) {});
        // Each report overwrites the one before, so the score left after a search is the last one
        // reported.
        engine_.set_full_info_listener([this](const kelno::InfoFull& info) { last_score_ = info.score; });
        engine_.set_best_move_listener([this](std::string_view best, std::string_view) { best_ = best; });
        if (!s.big_network.empty())
            engine_.options_map().lookup_for_change("EvalFile").assign_text(s.big_network);
        if (!s.small_network.empty())
            engine_.options_map().lookup_for_change("EvalFileSmall").assign_text(s.small_network);
    }
    std::optional<std::string> network_error() { return engine_.check_networks_text(); }

    void new_game() { engine_.reset_search_state(); }

    // Searches the referee's position; the score is for the side to move, in internal units.
    bool search(const GameReferee& game, std::uint64_t nodes, std::string* best, int* score) {
        engine_.load_position(game.start_fen(), game.moves());
        kelno::LimitsType limits;
        limits.nodes = nodes;
        limits.start_time = kelno::steady_now_ms();
        // Cleared before the search starts, so a search that reports nothing is seen as a failure
        // below and does not return the previous move or score.
        best_.clear();
        last_score_.reset();
        engine_.start_search(limits);
        // The listeners fill best_ and last_score_ while the search runs, so neither may be read
        // before this returns.
        engine_.wait_until_search_done();
        if (best_.empty() || !last_score_) return false;
        *best = best_;
        const kelno::ReportedScore& r = *last_score_;
        // Centipawns are converted back to internal units. Any other kind becomes 32000 or -32000
        // by its sign, with a value of zero counted as a win only when tablebase_win is set.
        if (r.kind == kelno::ReportedScore::centipawns) {
            const double a = kelno::win_rate_coefficients(game.position()).first;
            // With a = 350, for example, 20 centipawns become 70. Half a unit is added away from
            // zero before the cast truncates, so -12.5 becomes -13.
            const double v = r.value * a / 100.0;
            *score = static_cast<int>(v < 0 ? v - 0.5 : v + 0.5);
            // Holds ordinary scores within 30999 either way, so that they stay below kMateLike and
            // cannot be taken for mates.
            if (*score > kMateLike - 1) *score = kMateLike - 1;
            if (*score < -(kMateLike - 1)) *score = -(kMateLike - 1);
        } else {
            *score = (r.value > 0 || (r.value == 0 && r.tablebase_win)) ? 32000 : -32000;
        }
        return true;
    }

  private:
    kelno::Engine engine_;
    std::optional<kelno::ReportedScore> last_score_;
    std::string best_;
};

// Plays one game: random opening plies, kept when the search finds it balanced enough, then
// the engine against itself until the rules or an adjudication end it.
TrainingGame play_game(Player& player, const SelfPlaySettings& s, std::uint32_t number) {
    TrainingGame out;
    out.number = number;
    GameRandom random(s.seed, number);
    // Drops what earlier games left in the engine; otherwise a game would depend on which games
    // this worker had played before.
    player.new_game();
    std::string best;
    int score = 0;
    std::unique_ptr<GameReferee> game;
    // Every attempt draws further from the same random stream, so a rejected opening is followed
    // by a different one, repeatably.
    for (int attempt = 0; attempt < kOpeningTries; ++attempt) {
        game = std::make_unique<GameReferee>();
        // With the bounds 8 and 12, below(5) gives 0 to 4, hence 8 to 12 plies, both ends
        // included.
        const int plies = s.random_plies_min + random.below(s.random_plies_max - s.random_plies_min + 1);
        bool ok = true;
        for (int i = 0; i < plies && ok; ++i) {
            kelno::MoveList legal(game->position());
            // Mate or stalemate inside the random plies spoils the attempt, and below() could not
            // take a size of zero.
            if (legal.size() == 0) {
                ok = false;
                break;
            }
            const kelno::PackedMove m = legal.begin()[random.below(static_cast<int>(legal.size()))];
            ok = game->play(kelno::move_to_uci_text(m, false));
        }
        // The end test comes first so that a finished game is not searched. The score is for the
        // side to move, but its absolute value makes the bound the same for both colours.
        if (ok && game->end() == RulesEnd::none && player.search(*game, s.nodes, &best, &score) &&
            std::abs(score) <= s.opening_bound)
            break;
        // Leaves game null after a failed attempt, which is how the code after the loop knows that
        // all tries were used up.
        game.reset();
    }
    if (!game) return out;  // no balanced opening found: an empty game keeps the numbering

    int white_ahead = 0, black_ahead = 0, quiet = 0;
    // Stays 0 for rule draws, adjudicated draws, the ply limit and a search that gives no usable
    // move.
    int result = 0;  // for White
    for (int ply = 0; ply < kMaxPlies; ++ply) {
        const RulesEnd end = game->end();
        if (end != RulesEnd::none) {
            // The side to move is the one that is mated, so White to move means a loss for White.
            result =
                end == RulesEnd::checkmate ? (game->position().side_to_move() == kelno::white ? -1 : 1) : 0;
            break;
        }
        if (!player.search(*game, s.nodes, &best, &score)) break;
        const kelno::Position& pos = game->position();
        const kelno::PackedMove m = kelno::uci_text_to_move(pos, best);
        if (m == kelno::PackedMove::none()) break;
        // Only quiet positions are stored: no check, no capture as the chosen move, no mate-like
        // score. The others are still played through and still count towards adjudication.
        if (pos.checkers() == 0 && !pos.is_capture(m) && std::abs(score) < kMateLike &&
            out.positions.size() < Training::kMaxPositionsPerGame)
            out.positions.push_back(pack_position(pos, score));
        // Scores change viewpoint every ply. Without one fixed side, a clear win would alternate
        // in sign and neither counter would reach kWinPlies.
        const int white_score = pos.side_to_move() == kelno::white ? score : -score;
        // One score below the threshold sets the count back to zero, so only an unbroken run
        // decides the game.
        white_ahead = white_score >= kWinAdjudication ? white_ahead + 1 : 0;
        black_ahead = white_score <= -kWinAdjudication ? black_ahead + 1 : 0;
        quiet = std::abs(score) <= kDrawAdjudication ? quiet + 1 : 0;
        if (white_ahead >= kWinPlies || black_ahead >= kWinPlies) {
            result = white_ahead >= kWinPlies ? 1 : -1;
            break;
        }
        if (ply >= kDrawFromPly && quiet >= kDrawPlies) break;
        game->play(best);
    }
    out.result = static_cast<std::int8_t>(result);
    return out;
}

// Formats hours:minutes:seconds, so 3725 gives 1:02:05. Negative input counts as zero.
std::string clock_text(double seconds) {
    const long s = seconds < 0 ? 0 : static_cast<long>(seconds);
    char b[32];
    std::snprintf(b, sizeof b, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    return b;
}

}  // namespace

bool run_self_play(const SelfPlaySettings& s, std::string* error) {
    kelno::bitboard_tables_init();
    kelno::position_keys_init();
    // Repeated here for callers that do not come through the command line; a reversed ply range
    // would hand below() a number that is not positive.
    if (s.random_plies_min < 0 || s.random_plies_max < s.random_plies_min || s.threads < 1 || s.nodes == 0) {
        *error = "invalid settings";
        return false;
    }

    // Continue the file when it is there: a cut last block (an interrupted write) is dropped.
    std::uint64_t offset = 0, positions = 0, games = 0;
    std::uint32_t next_game = 0;
    if (std::FILE* f = std::fopen(s.output.c_str(), "rb")) {
        std::fclose(f);
        const Training::ScanResult scan = Training::read_training_file(s.output, nullptr, true);
        if (!scan.ok) {
            *error = scan.error;
            return false;
        }
        if (scan.torn_tail)
            std::fprintf(stderr, "selfplay: %s: dropping the cut last game block at offset %llu\n",
                         s.output.c_str(), static_cast<unsigned long long>(scan.end_offset));
        offset = scan.end_offset;
        positions = scan.positions;
        games = scan.games;
        // Numbering goes on from the last game number in the file. It picks each game's random
        // stream, so a continued run does not replay earlier games.
        next_game = static_cast<std::uint32_t>(scan.last_game + 1);
        if (games > 0)
            std::fprintf(stderr, "selfplay: continuing %s: %llu games, %llu positions\n", s.output.c_str(),
                         static_cast<unsigned long long>(games), static_cast<unsigned long long>(positions));
    }
    Training::TrainingDataWriter writer;
    if (!writer.open(s.output, offset, error)) return false;

    // Either bound is enough to end the run, and a bound of zero is ignored.
    auto done = [&] {
        return (s.target_positions != 0 && positions >= s.target_positions) ||
               (s.max_games != 0 && games >= s.max_games);
    };
    if (done()) return true;

    // Guards finished and worker_error. The totals and the writer are used by the calling thread
    // alone and need no lock.
    std::mutex lock;
    std::condition_variable finished_cv;
    std::map<std::uint32_t, TrainingGame> finished;
    std::atomic<std::uint32_t> claim{next_game};
    std::atomic<bool> stop{false};
    std::string worker_error;
    // First game number not to be played: with next_game 2, 2 games in the file and max_games 3,
    // it is 3. The subtraction cannot wrap, because done() has already returned when games reaches
    // max_games.
    const std::uint64_t game_limit = s.max_games != 0 ? next_game + (s.max_games - games) : ~0ull;

    std::vector<std::thread> workers;
    for (int t = 0; t < s.threads; ++t)
        workers.emplace_back([&] {
            std::unique_ptr<Player> player;
            {
                // Engines are built one at a time: the network loading is not shared work.
                static std::mutex build_lock;
                std::lock_guard<std::mutex> hold(build_lock);
                player = std::make_unique<Player>(s);
                // Setting stop here makes this worker skip its loop and the others finish after
                // their current game.
                if (auto text = player->network_error()) {
                    std::lock_guard<std::mutex> h(lock);
                    worker_error = *text;
                    stop = true;
                }
            }
            // stop is read before a number is claimed, so every claimed game is played and handed
            // in, leaving no gap in the numbering.
            while (!stop) {
                const std::uint32_t n = claim.fetch_add(1);
                if (n >= game_limit) break;
                TrainingGame g = play_game(*player, s, n);
                // Taken only after the game is over, so workers do not hold each other up while
                // playing.
                std::lock_guard<std::mutex> hold(lock);
                finished.emplace(n, std::move(g));
                finished_cv.notify_all();
            }
            std::lock_guard<std::mutex> hold(lock);
            finished_cv.notify_all();
        });

    const auto t0 = std::chrono::steady_clock::now();
    auto last_report = t0;
    const std::uint64_t start_positions = positions;
    bool write_failed = false;
    std::uint32_t write_next = next_game;
    // Call with the lock held; it is held again on return. If 5 is due and 5 and 7 are finished, 5
    // is written and 7 waits in the map for 6.
    auto write_ready = [&](std::unique_lock<std::mutex>& held) {
        // Games go into the file in game order, so the file does not depend on the threads.
        for (auto it = finished.find(write_next); it != finished.end(); it = finished.find(write_next)) {
            TrainingGame g = std::move(it->second);
            finished.erase(it);
            // Released during the write so that workers can hand in games meanwhile; g was moved
            // out of the map first, and the loop looks up the next number after locking again.
            held.unlock();
            if (!writer.write(g)) write_failed = true;
            held.lock();
            positions += g.positions.size();
            ++games;
            ++write_next;
        }
    };
    {
        std::unique_lock<std::mutex> held(lock);
        while (!stop) {
            // The one-second limit keeps progress lines coming during long games. A wake-up with
            // nothing new is harmless, as write_ready() then finds no game due.
            finished_cv.wait_for(held, std::chrono::seconds(1));
            write_ready(held);
            if (done() || write_failed) stop = true;
            const auto now = std::chrono::steady_clock::now();
            if (s.progress_seconds > 0 && now - last_report >= std::chrono::seconds(s.progress_seconds)) {
                last_report = now;
                writer.flush();
                const double elapsed = std::chrono::duration<double>(now - t0).count();
                // Counts this run's positions only. From 1000 to 4000 in 10 seconds is 300 per
                // second, which leaves 20 seconds to a target of 10000.
                const double rate = (positions - start_positions) / (elapsed > 0 ? elapsed : 1);
                // The comparison keeps the unsigned subtraction from wrapping once the target is
                // passed, and the rate test avoids dividing by zero.
                const double left =
                    s.target_positions > positions && rate > 0 ? (s.target_positions - positions) / rate : 0;
                std::fprintf(stderr, "selfplay: positions %llu, games %llu, %.0f positions/s, time left %s\n",
                             static_cast<unsigned long long>(positions),
                             static_cast<unsigned long long>(games), rate,
                             s.target_positions != 0 ? clock_text(left).c_str() : "-");
            }
        }
    }
    // The lock has to be free here, since each worker takes it once more before it ends.
    for (std::thread& w : workers) w.join();
    {
        std::unique_lock<std::mutex> held(lock);
        write_ready(held);  // the games still running when the target was reached
    }
    // Buffered data may fail only now, so this result counts as a write error too.
    if (!writer.flush()) write_failed = true;
    writer.close();
    // A network error is reported ahead of a write error.
    if (!worker_error.empty()) {
        *error = worker_error;
        return false;
    }
    if (write_failed) {
        *error = s.output + ": cannot write";
        return false;
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::fprintf(stderr, "selfplay: %llu positions in %llu games, %.0f positions/s over the run\n",
                 static_cast<unsigned long long>(positions), static_cast<unsigned long long>(games),
                 (positions - start_positions) / (elapsed > 0 ? elapsed : 1));
    return true;
}

}  // namespace Kelno::SelfPlay
