/*
 * Turns a training position into the sparse row numbers the network adds up, once from each side's
 * point of view, plus the piece-count bucket and material total that go with them. The position is
 * first unpacked into piece lists and a board; each view then mirrors squares so that its own side
 * plays up the board, and derives its rows from the own king's square. When threats are wanted, a
 * second pass over the board lists attacks on occupied squares and the factor rows they share.
 * Material balance is computed separately, straight from the packed position.
 */
#include "tools/nettrain/position_features.h"

#include <cstring>

namespace Kelno::Training {

namespace {

using NetGen::kThreatFactorRows;
using NetGen::kThreatFeatures;

// The squares the piece `code` on s attacks on the board `board` (0 for an empty square):
// pawn captures, steps, and rays up to and including the first occupied square.
std::uint64_t attacks(int code, int s, const std::uint8_t* board) {
    static constexpr int kKnight[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    // Diagonals come first and straight lines last, so a bishop takes 0 to 4, a rook 4 to 8, and
    // queen and king all eight.
    static constexpr int kLines[8][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    const int type = code & 7;
    std::uint64_t set = 0;
    auto add = [&](const int (*d)[2], int first, int last, bool slide) {
        for (int i = first; i < last; ++i) {
            // File and rank are stepped separately so that a move off the h-file cannot wrap round
            // to the a-file.
            int file = (s & 7) + d[i][0], rank = (s >> 3) + d[i][1];
            while (file >= 0 && file < 8 && rank >= 0 && rank < 8) {
                const int t = rank * 8 + file;
                set |= std::uint64_t{1} << t;
                if (!slide || board[t] != 0) break;
                file += d[i][0];
                rank += d[i][1];
            }
        }
    };
    if (type == 1) {
        const int forward[2][2] = {{-1, (code >> 3) == 0 ? 1 : -1}, {1, (code >> 3) == 0 ? 1 : -1}};
        add(forward, 0, 2, false);
    } else if (type == 2) {
        add(kKnight, 0, 8, false);
    } else if (type == 3) {
        add(kLines, 0, 4, true);
    } else if (type == 4) {
        add(kLines, 4, 8, true);
    } else if (type == 5) {
        add(kLines, 0, 8, true);
    } else if (type == 6) {
        add(kLines, 0, 8, false);
    }
    return set;
}

// The active threat features of perspective `persp` and the factor rows they sum.
void extract_threats(const std::uint8_t* board, std::uint64_t occupied, int persp, int king_square,
                     PerspectiveFeatures* f) {
    // Puts the own king on files a-d, the opposite half from the piece-square rows. For persp 1
    // with the king on g8 (62), m is 56 ^ 7 = 63 and the king lands on b1 (1).
    const std::uint32_t m = (56u * static_cast<std::uint32_t>(persp)) ^ ((king_square & 7) < 4 ? 0u : 7u);
    const std::uint32_t flip = 8u * static_cast<std::uint32_t>(persp);
    std::uint8_t uses[kThreatFactorRows];
    std::memset(uses, 0, sizeof uses);
    f->threats = 0;
    f->threat_rows = 0;
    auto use = [&](std::uint32_t row) {
        // Lists a row only on its first use; the repeat counts are copied out at the end, in the
        // same order as the rows.
        if (uses[row]++ == 0) f->threat_row[f->threat_rows++] = static_cast<std::uint16_t>(row);
    };
    for (const int colour : {persp, 1 - persp})
        for (int type = 1; type <= 6; ++type)
            for (std::uint64_t pieces = occupied; pieces != 0; pieces &= pieces - 1) {
                const int from = __builtin_ctzll(pieces);
                if (board[from] != colour * 8 + type) continue;
                // Targets of both colours count, so a defended piece gives a feature as well as an
                // attacked one.
                for (std::uint64_t targets = attacks(board[from], from, board) & occupied; targets != 0;
                     targets &= targets - 1) {
                    const int to = __builtin_ctzll(targets);
                    const std::uint32_t a = board[from] ^ flip, v = board[to] ^ flip;
                    const std::uint32_t fm = static_cast<std::uint32_t>(from) ^ m;
                    const std::uint32_t tm = static_cast<std::uint32_t>(to) ^ m;
                    const std::uint32_t index = NetGen::threat_index(a, fm, v, tm);
                    // A skipped pair adds no factor rows either, keeping rows and indices in step.
                    // Once the cap is reached, the loop order decides what was kept: own pieces
                    // first, pawns before kings.
                    if (index >= kThreatFeatures || f->threats == PerspectiveFeatures::kMaxThreats) continue;
                    f->threat_index[f->threats++] = index;
                    use(NetGen::threat_pair_row(a, v));
                    use(NetGen::threat_attacker_row(a, fm));
                    use(NetGen::threat_target_row(v, tm));
                }
            }
    for (int i = 0; i < f->threat_rows; ++i) f->threat_uses[i] = uses[f->threat_row[i]];
}

// Non-pawn material in internal units by piece type (pawns count 534 in the material total).
constexpr int kPieceValue[7] = {0, 0, 781, 825, 1276, 2538, 0};

}  // namespace

// Returns false unless each side has exactly one king, and in that case leaves *out untouched.
bool extract_features(const TrainingPosition& p, PositionFeatures* out, bool threats) {
    int squares[32], codes[32];
    std::uint8_t board[64] = {};
    int n = 0, kings[2] = {-1, -1};
    int material = 0;
    for (std::uint64_t b = p.occupancy; b != 0; b &= b - 1) {
        const int s = __builtin_ctzll(b);
        // Pieces are stored in ascending square order, so n must advance once per occupied bit.
        const int c = p.piece_at_index(n);
        squares[n] = s;
        codes[n] = c;
        board[s] = static_cast<std::uint8_t>(c);
        const int type = c & 7;
        if (type == 6) {
            if (kings[c >> 3] != -1) return false;
            kings[c >> 3] = s;
        }
        material += type == 1 ? 534 : kPieceValue[type];
        ++n;
    }
    if (kings[0] < 0 || kings[1] < 0) return false;
    // Two kings guarantee n >= 2: 2 to 4 pieces give bucket 0, 32 give 31 / 4 = 7.
    out->bucket = (n - 1) / 4;
    out->material = material;
    out->halfmove_clock = p.halfmove_clock;
    for (int v = 0; v < 2; ++v) {
        // View 0 belongs to the side to move, view 1 to the other side.
        const int persp = v == 0 ? p.side_to_move : 1 - p.side_to_move;
        PerspectiveFeatures& f = out->view[v];
        const int ksq = kings[persp];
        const int flip = (ksq & 7) < 4 ? 7 : 0;  // the own king is always seen on files e-h
        const int k = ksq ^ (56 * persp);
        const int file = k & 7;
        // Mirrored king files share a bucket, giving 32 in all: a king on e1 gives 7 * 4 + 3 = 31,
        // as does a black king on e8.
        const int king_bucket = (7 - (k >> 3)) * 4 + (file < 4 ? file : 7 - file);
        for (int i = 0; i < n; ++i) {
            const int code = codes[i];
            const int colour = code >> 3, type = code & 7;
            // Own pieces take the even kinds, the other side's the odd ones; both kings kind 10.
            const int kind = type == 6 ? 10 : (type - 1) * 2 + (colour == persp ? 0 : 1);
            // An own knight on b1 with the king on g1 gives 2 * 64 + 1 = 129; in king bucket 29
            // its piece-square row is 129 + 704 * 29 = 20545.
            const int row = kind * 64 + ((squares[i] ^ (56 * persp)) ^ flip);
            f.shared[i] = static_cast<std::uint16_t>(row);
            f.piece_square[i] = static_cast<std::uint16_t>(row + 704 * king_bucket);
        }
        // One extra shared row stands for the king bucket itself, so shared holds count + 1
        // entries and piece_square only count.
        f.shared[n] = static_cast<std::uint16_t>(704 + king_bucket);
        f.count = n;
        if (threats)
            extract_threats(board, p.occupancy, persp, ksq, &f);
        else
            f.threats = f.threat_rows = 0;
    }
    return true;
}

// Positive when the side to move is ahead; kings count zero. A rook up and a pawn down gives 1276
// - 208 = 1068.
int material_balance(const TrainingPosition& p) {
    int balance = 0, i = 0;
    for (std::uint64_t b = p.occupancy; b != 0; b &= b - 1, ++i) {
        const int code = p.piece_at_index(i);
        const int type = code & 7;
        const int value = type == 1 ? 208 : kPieceValue[type];
        balance += (code >> 3) == p.side_to_move ? value : -value;
    }
    return balance;
}

}  // namespace Kelno::Training
