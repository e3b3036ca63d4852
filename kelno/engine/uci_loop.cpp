#include "kelno/engine/uci_loop.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "kelno/engine/console.h"
#include "kelno/engine/debug_log.h"
#include "kelno/engine/option_text.h"
#include "kelno/engine/report_lines.h"
#include "kelno/engine/version_text.h"
#include "kelno/search/fen_check.h"
#include "kelno/search/steady_clock.h"
#include "kelno/search/uci_text.h"

namespace kelno {

namespace {

// One message of the loop: the text, a line end and a flush under the console lock.
void send(const std::string& text) { console_write_line(text.data(), text.size()); }

// Whether a search with these limits ends only on "stop": infinite, pondering (until the
// ponderhit), or with no limit that ends it (a mate limit ends it only when a mate is found).
bool ends_only_on_stop(const LimitsType& limits) {
    if (limits.infinite != 0 || limits.ponder_mode) return true;
    return limits.depth <= 0 && limits.nodes == 0 && limits.movetime <= 0 && !limits.uses_time_management();
}

template <typename T>
bool read_value(std::istream& words, T& field) {
    T value{};
    if (!(words >> value)) return false;
    field = value;
    return true;
}

std::string first_word(const std::string& line) {
    std::istringstream words(line);
    std::string token;
    words >> token;
    return token;
}

}  // namespace

// The lines of standard input on their way to the loop. A reader thread reads them and
// queues them in order; every command runs in its turn. While the loop waits (Waiting), the
// reader acts on some lines as they come, so that no wait makes the process deaf:
// - "isready" is answered at once while a search started by "go" runs (a command queued
//   behind that search waits for it); otherwise it waits for its turn, after the commands
//   before it have done their work;
// - "stop" ends the search or perft waited for;
// - "quit" (or the end of input) ends the search waited for. A perft, bench or speed test
//   runs to its end: the quit after it is run in its turn.
struct UciInput {
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<InputLine> lines;                     // read, not yet taken by the loop
    UCIEngine::WaitKind waiting = UCIEngine::WaitKind::none;
    std::atomic<bool> quit{false};                   // "quit" or the end of input was read
    std::atomic<bool> perft_stop{false};             // ends the perft that runs
    // A "stop" has ended what the present wait waits for: the wait is about to end, so an
    // "isready" after it is answered in its turn, after the stopped search's best move.
    bool stopping = false;
    Engine* engine = nullptr;

    // With the lock held: whether an "isready" read now is answered at once.
    bool answers_isready_now() const {
        return waiting == UCIEngine::WaitKind::search && !stopping && engine->search_running();
    }
    // With the lock held: what a "stop" does during the present wait. It stays among the
    // lines too, for the command after the wait (a "go" the stop came after).
    void act_on_stop() {
        if (waiting == UCIEngine::WaitKind::search)
            engine->stop_search();
        else if (waiting == UCIEngine::WaitKind::perft)
            perft_stop = true;
        else
            return;
        stopping = true;
    }
    // With the lock held: "quit" ends the search that runs (outside a perft, a bench or a
    // speed test, which end first); a search started after it ends at once (quit_read).
    void act_on_quit() {
        quit = true;
        if (waiting == UCIEngine::WaitKind::none || waiting == UCIEngine::WaitKind::search)
            engine->stop_search();
    }

    // The reader thread: reads lines until "quit" or the end of input (read as "quit").
    void read_lines(std::streambuf* console) {
        std::string line;
        for (;;) {
            std::size_t length = 0;
            const InputLineRead read = read_input_line(console, line, &length);
            if (read == InputLineRead::end)
                line = "quit";
            else
                debug_log_input_line(line);
            if (read == InputLineRead::too_long) {
                // Refused whole, in its turn (only its first word is kept): a part of it would
                // run as a command never sent.
                std::lock_guard<std::mutex> hold(lock);
                lines.push_back(InputLine{line, length});
                arrived.notify_all();
                continue;
            }
            const std::string token = first_word(line);
            std::lock_guard<std::mutex> hold(lock);
            if (token == "quit") {
                act_on_quit();
                lines.push_back(InputLine{line, 0});
                arrived.notify_all();
                return;
            }
            if (waiting != UCIEngine::WaitKind::none) {
                if (token == "isready" && answers_isready_now()) {
                    send("readyok");
                    continue;
                }
                if (token == "stop") act_on_stop();
            }
            lines.push_back(InputLine{line, 0});
            arrived.notify_all();
        }
    }

    InputLine next_line() {
        std::unique_lock<std::mutex> hold(lock);
        arrived.wait(hold, [this] { return !lines.empty(); });
        InputLine line = std::move(lines.front());
        lines.pop_front();
        return line;
    }
};

InputLineRead read_input_line(std::streambuf* in, std::string& line, std::size_t* length) {
    line.clear();
    std::size_t total = 0;  // characters of the line, its newline not counted
    int c = std::char_traits<char>::eof();
    while ((c = in->sbumpc()) != std::char_traits<char>::eof() && c != '\n') {
        // Past the bound the line is only counted, so that no input can grow the memory.
        if (total < input_line_limit) line += static_cast<char>(c);
        ++total;
    }
    if (length != nullptr) *length = total;
    if (c == std::char_traits<char>::eof() && total == 0) return InputLineRead::end;
    if (total > input_line_limit) {
        line = first_word(line);
        line.shrink_to_fit();
        return InputLineRead::too_long;
    }
    return InputLineRead::line;
}

UCIEngine::Waiting::Waiting(UCIEngine& loop, WaitKind kind) : input_(loop.input_.get()) {
    if (input_ == nullptr) return;
    std::lock_guard<std::mutex> hold(input_->lock);
    previous_ = input_->waiting;
    // Within a bench or speed test every wait is theirs: a "stop" does not cut their searches.
    if (previous_ != WaitKind::long_command) input_->waiting = kind;
    if (kind == WaitKind::perft) input_->perft_stop = false;
    previous_stopping_ = input_->stopping;
    input_->stopping = false;
    // Lines queued behind the command that now waits came after it: they are acted on as
    // if read now.
    for (auto line = input_->lines.begin(); line != input_->lines.end();) {
        const std::string token = line->refused_length == 0 ? first_word(line->text) : std::string();
        if (token == "isready" && input_->answers_isready_now()) {
            send("readyok");
            line = input_->lines.erase(line);
            continue;
        }
        if (token == "stop") input_->act_on_stop();
        ++line;
    }
}

UCIEngine::Waiting::~Waiting() {
    if (input_ == nullptr) return;
    std::lock_guard<std::mutex> hold(input_->lock);
    input_->waiting = previous_;
    input_->stopping = previous_stopping_;
}

bool UCIEngine::quit_read() const { return input_ != nullptr && input_->quit.load(); }

void UCIEngine::start_search_unless_quit(const LimitsType& limits) {
    engine_.start_search(limits);
    if (quit_read()) engine_.stop_search();
}

const std::string& uci_help_text() {
    static const std::string text =
        "\n"
        "Kelno 18 is a chess engine for playing and analysing chess games and positions.\n"
        "It is free software, distributed under the terms of the licence in file COPYING.\n"
        "Kelno is normally used together with a graphical chess interface, which starts it\n"
        "and talks to it in the Universal Chess Interface (UCI) protocol, line by line.\n"
        "More about the engine and its use is found on the project's web page, kelno.example.org\n"
        "and in the README and COPYING files distributed together with the program.";
    return text;
}

LimitsType parse_go_limits(std::istream& words, bool* time_given, std::string* refused) {
    LimitsType limits;
    if (refused != nullptr) refused->clear();
    bool timed = false;
    limits.start_time = steady_now_ms();
    std::string token;
    while (words >> token) {
        bool ok = true;
        if (token == "searchmoves") {
            while (words >> token) limits.searchmoves.push_back(lower_cased(token));
        } else if (token == "wtime")
            timed = (ok = read_value(words, limits.time[white])) || timed;
        else if (token == "btime")
            timed = (ok = read_value(words, limits.time[black])) || timed;
        else if (token == "winc")
            ok = read_value(words, limits.inc[white]);
        else if (token == "binc")
            ok = read_value(words, limits.inc[black]);
        else if (token == "movestogo")
            ok = read_value(words, limits.movestogo);
        else if (token == "depth")
            ok = read_value(words, limits.depth);
        else if (token == "nodes") {
            // An unsigned read takes "-1" as the largest count: a limit no search reaches.
            std::string value;
            if (words >> value && value[0] == '-') {
                if (refused != nullptr) *refused = "go nodes " + value + " refused: not a node count";
                break;
            }
            std::istringstream number(value);
            ok = read_value(number, limits.nodes);
        }
        else if (token == "movetime")
            timed = (ok = read_value(words, limits.movetime)) || timed;
        else if (token == "mate")
            ok = read_value(words, limits.mate);
        else if (token == "perft")
            ok = read_value(words, limits.perft);
        else if (token == "infinite")
            limits.infinite = 1;
        else if (token == "ponder")
            limits.ponder_mode = true;
        if (!ok) break;
    }
    if (time_given != nullptr) *time_given = timed;
    return limits;
}

UCIEngine::UCIEngine(int argc, char** argv)
    : engine_(argc > 0 && argv[0] != nullptr ? std::optional<std::string>(argv[0]) : std::nullopt) {
    for (int i = 1; i < argc; ++i) arguments_.emplace_back(argv[i]);
    engine_.options_map().set_message_listener([](const std::optional<std::string>& message) {
        if (message) print_info_string_lines(*message);
    });
    init_search_update_listeners(engine_);
}

UCIEngine::~UCIEngine() {
    // Whatever the loop left running ends before the engine goes.
    engine_.stop_search();
    engine_.wait_until_search_done();
}

void UCIEngine::command_loop() {
    std::string command;
    for (const std::string& argument : arguments_) command += argument + " ";

    if (!arguments_.empty()) {
        execute(command);
        return;
    }
    // Lines are read on a thread of their own, so that a command that waits still hears
    // "isready", "stop" and "quit". The reader gets the console's own buffer: the debug log
    // swaps the buffer of std::cin on this thread, and logs the lines the reader hands it.
    input_ = std::make_shared<UciInput>();
    input_->engine = &engine_;
    std::thread reader([input = input_, console = std::cin.rdbuf()] { input->read_lines(console); });
    for (;;) {
        const InputLine line = input_->next_line();
        const bool go_on = line.refused_length == 0 ? execute(line.text) : refuse_long_line(line);
        // Info string lines carry no flush of their own: a read of std::cin flushed them (it
        // is tied to std::cout), so each command's lines are flushed after it.
        console_lock_begin();
        std::cout.flush();
        console_lock_end();
        // The commands queued before a "quit" still run in their turn; the quit already read
        // ends at once any search they start with "go", so the end stays prompt. A perft, a
        // bench or a speed test before it runs to its end and prints its figures.
        if (!go_on) break;
    }
    engine_.stop_search();
    // The reader ends by itself once it has read "quit" or the end of input.
    reader.join();
    input_.reset();
}

bool UCIEngine::refuse_long_line(const InputLine& line) {
    send("info string Input line refused: it is longer than " + std::to_string(input_line_limit) + " bytes (" +
         std::to_string(line.refused_length) + " read)");
    // A refused position leaves no position, as a refused FEN does; a refused "go" is still
    // answered, after the search before it.
    if (line.text == "position") position_refused_ = true;
    if (line.text == "go") {
        end_running_search();
        send("bestmove 0000");
    }
    return true;
}

bool UCIEngine::execute(const std::string& line) {
    std::istringstream words(line);
    std::string token;
    words >> std::skipws >> token;

    // Commands that reach the engine with a running search or with text from outside must
    // not end the program: an error is answered and the loop goes on.
    try {
        if (token == "quit") {
            engine_.stop_search();
            return false;
        }
        if (token == "stop")
            engine_.stop_search();
        else if (token == "ponderhit") {
            engine_.set_ponder_hit(false);
            search_ends_only_on_stop_ = search_ends_only_on_stop_ && running_limits_unbounded_;
        } else if (token == "uci") {
            std::ostringstream text;
            text << "id name " << engine_info_text(true) << "\n";
            write_declarations(engine_.options_map(), text);
            send(text.str());
            send("uciok");
        } else if (token == "setoption")
            setoption_command(words);
        else if (token == "go") {
            print_info_string_lines(engine_.numa_information_text());
            print_info_string_lines(engine_.thread_allocation_text());
            go_command(words);
        } else if (token == "position")
            position_command(words);
        else if (token == "ucinewgame") {
            end_running_search();
            engine_.reset_search_state();
        } else if (token == "isready")
            send("readyok");
        else if (token == "flip") {
            end_running_search();
            engine_.mirror_position();
        } else if (token == "bench") {
            end_running_search();
            bench(words);
        } else if (token == "speedtest") {
            end_running_search();
            benchmark(words);
        } else if (token == "d")
            send(engine_.board_text());
        else if (token == "eval") {
            end_running_search();
            engine_.evaluation_breakdown();
        } else if (token == "compiler")
            send(compiler_info_text());
        else if (token == "export_net") {
            std::pair<std::optional<std::string>, std::string> big{std::nullopt, big_network_default_name};
            std::pair<std::optional<std::string>, std::string> small{std::nullopt,
                                                                     small_network_default_name};
            std::string name;
            if (words >> name) big.first = name;
            if (words >> name) small.first = name;
            end_running_search();
            engine_.export_networks(big, small);
        } else if (token == "help" || token == "--help" || token == "license" || token == "--license")
            send(uci_help_text());
        else if (!token.empty() && token[0] != '#')
            send("Unknown command: '" + line + "'. Type help for more information.");
    } catch (const std::invalid_argument&) {
        send("info string Invalid value in: " + line);
    } catch (const std::out_of_range&) {
        send("info string Value out of range in: " + line);
    }
    return true;
}

// Commands that change what a search uses, or start one, wait for the running search. A
// search that ends only on "stop" (infinite, pondering, or without limits) is stopped first:
// the "stop" would come after the command, which cannot run before the search ends (the
// search reports its best move as usual). A search with a limit runs to it, unless a "stop"
// or "quit" read during the wait ends it (Waiting): a large limit never leaves the loop deaf.
void UCIEngine::end_running_search() {
    if (search_ends_only_on_stop_ || quit_read()) engine_.stop_search();
    {
        const Waiting waiting(*this, WaitKind::search);
        engine_.wait_until_search_done();
    }
    search_ends_only_on_stop_ = false;
}

void UCIEngine::setoption_command(std::istream& words) {
    end_running_search();
    apply_setoption(engine_.options_map(), words);
}

void UCIEngine::position_command(std::istream& words) {
    std::string token;
    std::string fen;
    // A command that is not read as sent is refused as a bad FEN is: a guess at it (the
    // position before, or the start) would be searched for a position never asked about.
    const auto refuse = [this](const std::string& why) {
        send("info string Invalid position command (" + why + ")");
        position_refused_ = true;
    };
    if (!(words >> token)) return refuse("no startpos or fen");
    if (token == "startpos") {
        fen = start_fen;
        if (words >> token && token != "moves")
            return refuse("'" + token + "' after startpos, where only moves may follow");
    } else if (token == "fen") {
        while (words >> token && token != "moves") fen += token + " ";
    } else {
        return refuse("'" + token + "' where startpos or fen is expected");
    }
    std::vector<std::string> moves;
    while (words >> token) moves.push_back(token);

    // The position code takes its text as valid, so text from outside is checked first and
    // handed on as the check read it (the front ends' reading); a refused FEN leaves the
    // position as it was.
    const bool chess960 = engine_.options_map().lookup("UCI_Chess960").as_int() != 0;
    const FenCheck check = check_fen(fen, chess960);
    if (!check.accepted) {
        // Until a valid position arrives, "go" answers "bestmove 0000": a search of the
        // previous position would answer a position the interface never asked about.
        send("info string Invalid FEN (" + check.reason + "): " + fen);
        position_refused_ = true;
        return;
    }
    end_running_search();
    if (!check.note.empty()) send("info string " + check.note);
    const std::size_t played = engine_.load_position(check.fen, moves);
    // A move list cut short leaves a position the interface did not send (often with the
    // other side to move): it is refused as a FEN is.
    position_refused_ = played < moves.size();
    if (position_refused_)
        send("info string Illegal move '" + moves[played] + "' (move " + std::to_string(played + 1) +
             " of the list): position refused");
}

void UCIEngine::go_command(std::istream& words) {
    bool time_given = false;
    std::string refused;
    LimitsType limits = parse_go_limits(words, &time_given, &refused);
    if (!refused.empty()) {
        // The command is answered, after the search before it.
        end_running_search();
        send("info string " + refused);
        send("bestmove 0000");
        return;
    }
    // Zero clocks and a move time of 0 or less would read as "no limit" and the search
    // would never end: time that was given but is used up means a move at once.
    if (time_given && !limits.infinite && !limits.ponder_mode) {
        if (limits.movetime < 0 ||
            (limits.movetime == 0 && limits.time[white] == 0 && limits.time[black] == 0))
            limits.movetime = 1;
    }
    if (limits.perft != 0) {
        perft_command(limits);
        return;
    }
    if (position_refused_) {
        send("info string No valid position: the last position command was refused");
        send("bestmove 0000");
        return;
    }
    end_running_search();
    start_search_unless_quit(limits);
    search_ends_only_on_stop_ = ends_only_on_stop(limits);
    LimitsType after_ponderhit = limits;
    after_ponderhit.ponder_mode = false;
    running_limits_unbounded_ = ends_only_on_stop(after_ponderhit);
}

std::uint64_t UCIEngine::perft_command(const LimitsType& limits) {
    const bool chess960 = engine_.options_map().lookup("UCI_Chess960").as_int() != 0;
    // A deep perft runs for hours on the loop's own thread: "stop" ends it. A "quit" after it
    // waits for its count, as every command after it does.
    std::atomic<bool> never_stopped{false};
    const Waiting waiting(*this, WaitKind::perft);
    const std::atomic<bool>& stop = input_ != nullptr ? input_->perft_stop : never_stopped;
    const std::uint64_t nodes = engine_.perft(engine_.position_fen(), limits.perft, chess960, &stop);
    if (stop.load()) {
        send("info string Perft stopped: " + std::to_string(nodes) + " nodes counted, the count is not complete");
        return nodes;
    }
    send("\nNodes searched: " + std::to_string(nodes) + "\n");
    return nodes;
}

}  // namespace kelno
