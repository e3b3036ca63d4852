#include "tools/nettrain/position_features.h"

namespace Kelno::Training {

namespace {

// Non-pawn material in internal units by piece type (pawns count 534 in the material total).
constexpr int kPieceValue[7] = {0, 0, 781, 825, 1276, 2538, 0};

}  // namespace

bool extract_features(const TrainingPosition& p, PositionFeatures* out) {
    int squares[32], codes[32];
    int n = 0, kings[2] = {-1, -1};
    int material = 0;
    for (std::uint64_t b = p.occupancy; b != 0; b &= b - 1) {
        const int s = __builtin_ctzll(b);
        const int c = p.piece_at_index(n);
        squares[n] = s;
        codes[n] = c;
        const int type = c & 7;
        if (type == 6) {
            if (kings[c >> 3] != -1) return false;
            kings[c >> 3] = s;
        }
        material += type == 1 ? 534 : kPieceValue[type];
        ++n;
    }
    if (kings[0] < 0 || kings[1] < 0) return false;
    out->bucket = (n - 1) / 4;
    out->material = material;
    out->halfmove_clock = p.halfmove_clock;
    for (int v = 0; v < 2; ++v) {
        const int persp = v == 0 ? p.side_to_move : 1 - p.side_to_move;
        PerspectiveFeatures& f = out->view[v];
        const int ksq = kings[persp];
        const int flip = (ksq & 7) < 4 ? 7 : 0;  // the own king is always seen on files e-h
        const int k = ksq ^ (56 * persp);
        const int file = k & 7;
        const int king_bucket = (7 - (k >> 3)) * 4 + (file < 4 ? file : 7 - file);
        for (int i = 0; i < n; ++i) {
            const int code = codes[i];
            const int colour = code >> 3, type = code & 7;
            // Own pieces take the even kinds, the other side's the odd ones; both kings kind 10.
            const int kind = type == 6 ? 10 : (type - 1) * 2 + (colour == persp ? 0 : 1);
            const int row = kind * 64 + ((squares[i] ^ (56 * persp)) ^ flip);
            f.shared[i] = static_cast<std::uint16_t>(row);
            f.piece_square[i] = static_cast<std::uint16_t>(row + 704 * king_bucket);
        }
        f.shared[n] = static_cast<std::uint16_t>(704 + king_bucket);
        f.count = n;
    }
    return true;
}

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
