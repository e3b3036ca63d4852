/*
 * Measures what each piece adds to the big network's value by taking it off the board, evaluating
 * again and putting it back. evaluation_breakdown_text sets up the refresh cache and passes it to
 * network_trace_text, which draws the board and the bucket table; the two closing evaluations
 * follow. The cache serves every evaluation in the report, while accumulators are reset whenever
 * the position under them has changed.
 */
#include "kelno/eval/breakdown.h"

#include <array>
#include <cstdlib>
#include <iomanip>
#include <memory>
#include <sstream>

#include "kelno/eval/layer_stack.h"
#include "kelno/search/reported_score.h"
#include "kelno/eval/static_evaluation.h"

namespace Kelno::Eval::NNUE {
namespace {

// Cells share their borders: 8 ranks of 3 lines plus a closing line make 25, and 8 files of 8
// columns plus a closing column make 65.
constexpr int kBoardLines = 25;
constexpr int kBoardColumns = 65;
using Board = std::array<std::string, kBoardLines>;

// The big network's positional + psqt for the position, from White's side.
std::int32_t big_white_value(const kelno::Position& pos, const Networks& networks, PlyAccumulators& stack,
                             AccumulatorRefreshCache& cache) {
    const NetworkOutput out = networks.big.evaluate(pos, stack, cache.big);
    const std::int32_t v = out.positional + out.psqt;
    // The network's value is relative to the side to move, so it changes sign when Black is to
    // move.
    return pos.side_to_move() == kelno::white ? v : -v;
}

void draw_cell(Board& board, int file, int rank, char letter, std::int32_t value, bool has_value,
               const kelno::Position& pos) {
    const int t = 3 * (8 - rank);
    const int x = 8 * file;
    for (int line : {t, t + 3}) {
        board[line][x] = board[line][x + 8] = '+';
        for (int c = 1; c <= 7; ++c) board[line][x + c] = '-';
    }
    for (int line : {t + 1, t + 2}) board[line][x] = board[line][x + 8] = '|';
    if (letter != ' ') board[t + 1][x + 4] = letter;
    if (has_value) {
        // The sign comes from the raw value, so a difference too small to show in centipawns still
        // gets its '-' or '+'.
        board[t + 2][x + 2] = value < 0 ? '-' : value > 0 ? '+' : ' ';
        const std::string chars = piece_value_characters(std::abs(value_to_centipawns(value, pos)));
        for (int i = 0; i < 4; ++i) board[t + 2][x + 3 + i] = chars[i];
    }
}

}  // namespace

// Keeps the width at four by dropping decimals as the value grows, cutting off digits without
// rounding: 123 gives "1.23", 1239 gives "12.3" and 12345 gives "123" with a trailing space.
std::string piece_value_characters(std::int32_t c) {
    std::string s(4, ' ');
    if (c < 1000) {
        s[0] = static_cast<char>('0' + c / 100 % 10);
        s[1] = '.';
        s[2] = static_cast<char>('0' + c / 10 % 10);
        s[3] = static_cast<char>('0' + c % 10);
    } else if (c < 10000) {
        s[0] = static_cast<char>('0' + c / 1000 % 10);
        s[1] = static_cast<char>('0' + c / 100 % 10);
        s[2] = '.';
        s[3] = static_cast<char>('0' + c / 10 % 10);
    } else {
        s[0] = static_cast<char>('0' + c / 10000);
        s[1] = static_cast<char>('0' + c / 1000 % 10);
        s[2] = static_cast<char>('0' + c / 100 % 10);
        s[3] = ' ';
    }
    return s;
}

void write_signed_pawns(std::int32_t value, std::ostream& out, const kelno::Position& pos) {
    // The sign is written apart from the magnitude, so -123 centipawns comes out as '-' followed
    // by "  1.23". The stream must not have showpos set, or a second sign would appear.
    out << (value < 0 ? '-' : value > 0 ? '+' : ' ');
    out << std::fixed << std::setprecision(2) << std::setw(6)
        << std::abs(value_to_centipawns(value, pos)) * 0.01;
}

std::string network_trace_text(kelno::Position& pos, const Networks& networks,
                               AccumulatorRefreshCache& cache) {
    auto stack = std::make_unique<PlyAccumulators>();
    std::ostringstream out;
    out << std::fixed << std::setprecision(2) << std::showpoint;

    const std::int32_t base = big_white_value(pos, networks, *stack, cache);
    Board board;
    board.fill(std::string(kBoardColumns, ' '));
    for (int s = 0; s < 64; ++s) {
        const kelno::Piece piece = pos.piece_on(kelno::Square(s));
        // Square 12 gives file 4 and rank 2: the low three bits are the file, counted from 0, and
        // the rest the rank, counted here from 1.
        const int file = s & 7, rank = (s >> 3) + 1;
        if (piece == kelno::no_piece) {
            draw_cell(board, file, rank, ' ', 0, false, pos);
            continue;
        }
        const char letter = kelno::piece_letters[piece];
        // Kings are drawn without a value and are never taken off the board.
        if (kelno::type_of(piece) == kelno::king) {
            draw_cell(board, file, rank, letter, 0, false, pos);
            continue;
        }
        pos.remove_piece(kelno::Square(s));
        // Without this reset the evaluation could reuse accumulators computed while the piece was
        // still on its square.
        stack->reset_to_root();
        const std::int32_t without = big_white_value(pos, networks, *stack, cache);
        // The piece goes back before the next square is visited, so each difference is measured
        // with exactly one piece missing.
        pos.put_piece(piece, kelno::Square(s));
        // Both values are from White's side: a base of 300 and 200 without the piece show +100,
        // and a piece that helps Black shows a negative number.
        draw_cell(board, file, rank, letter, base - without, true, pos);
    }
    out << " NNUE derived piece values:\n";
    for (const std::string& line : board) out << line << "\n";
    out << "\n";

    // The position is whole again, but the accumulators may still describe it with the last piece
    // missing.
    stack->reset_to_root();
    const NetworkTrace trace = networks.big.trace_evaluate(pos, *stack, cache.big);
    out << " NNUE network contributions "
        << (pos.side_to_move() == kelno::white ? "(White to move)" : "(Black to move)") << "\n"
        << "+------------+------------+------------+------------+\n"
        << "|   Bucket   |  Material  | Positional |   Total    |\n"
        << "|            |   (PSQT)   |  (Layers)  |            |\n"
        << "+------------+------------+------------+------------+\n";
    for (std::uint32_t b = 0; b < kLayerStacks; ++b) {
        out << "|  " << b << "        "
            << " |  ";
        // Bucket terms are printed as the trace gives them, without the flip to White's side that
        // the board values get.
        write_signed_pawns(trace.bucket_psqt[b], out, pos);
        out << "  "
            << " |  ";
        write_signed_pawns(trace.bucket_positional[b], out, pos);
        out << "  "
            << " |  ";
        write_signed_pawns(trace.bucket_psqt[b] + trace.bucket_positional[b], out, pos);
        out << "  "
            << " |";
        if (b == trace.correct_bucket) out << " <-- this bucket is used";
        out << "\n";
    }
    out << "+------------+------------+------------+------------+\n";
    return out.str();
}

std::string evaluation_breakdown_text(kelno::Position& pos, const Networks& networks) {
    // A position in check gets this line alone, before any network is run.
    if (pos.checkers() != 0) return "Final evaluation: none (in check)";
    auto stack = std::make_unique<PlyAccumulators>();
    auto cache = std::make_unique<AccumulatorRefreshCache>();
    cache->clear(networks);

    std::ostringstream out;
    out << std::fixed << std::setprecision(2) << std::showpoint << std::noshowpos;
    out << "\n" << network_trace_text(pos, networks, *cache) << "\n";
    // Set only now, so that the two numbers below carry an explicit '+'. The report above was
    // formatted on a stream of its own, which these flags do not reach.
    out << std::showpos;

    const std::int32_t nnue = big_white_value(pos, networks, *stack, *cache);
    out << "NNUE evaluation        " << value_to_centipawns(nnue, pos) * 0.01 << " (white side)\n";

    std::int32_t v = static_evaluation(networks, pos, *stack, *cache, 0);
    // big_white_value has already turned its result to White's side; static_evaluation has not, so
    // the flip is done here.
    if (pos.side_to_move() == kelno::black) v = -v;
    out << "Final evaluation       " << value_to_centipawns(v, pos) * 0.01 << " (white side)"
        << " [with scaled NNUE, ...]"
        << "\n";
    return out.str();
}

}  // namespace Kelno::Eval::NNUE
