// Basic encodings shared by the whole search core: square sets, squares, colours,
// pieces, castling rights, piece values and the packed 16-bit move.
#pragma once

#include <cstdint>

namespace kelno {

// A square set: bit s stands for square s.
using Bitboard = std::uint64_t;

// Squares: a1 = 0, b1 = 1, ..., h8 = 63; 64 means "no square".
using Square = std::uint8_t;
inline constexpr Square no_square = 64;

enum Colour : std::uint8_t { white = 0, black = 1 };

constexpr Colour operator~(Colour c) { return Colour(c ^ 1); }

enum PieceType : std::uint8_t {
    no_piece_type = 0,
    pawn = 1,
    knight = 2,
    bishop = 3,
    rook = 4,
    queen = 5,
    king = 6,
};

// Piece = colour x 8 + type.
enum Piece : std::uint8_t {
    no_piece = 0,
    white_pawn = 1,
    white_knight,
    white_bishop,
    white_rook,
    white_queen,
    white_king,
    black_pawn = 9,
    black_knight,
    black_bishop,
    black_rook,
    black_queen,
    black_king,
};

constexpr Piece make_piece(Colour c, PieceType pt) { return Piece(c * 8 + pt); }
constexpr PieceType type_of(Piece p) { return PieceType(p & 7); }
constexpr Colour colour_of(Piece p) { return Colour(p >> 3); }

// The twelve pieces in the order every key and table loop uses.
inline constexpr Piece all_pieces[12] = {
    white_pawn, white_knight, white_bishop, white_rook, white_queen, white_king,
    black_pawn, black_knight, black_bishop, black_rook, black_queen, black_king,
};

// Piece letters indexed by piece code.
inline constexpr char piece_letters[] = " PNBRQK  pnbrqk";

// Castling rights: a 4-bit set.
inline constexpr int white_king_side = 1;
inline constexpr int white_queen_side = 2;
inline constexpr int black_king_side = 4;
inline constexpr int black_queen_side = 8;
inline constexpr int all_castling = 15;

// Material values by piece type (the same for both colours).
inline constexpr int piece_type_values[8] = {0, 208, 781, 825, 1276, 2538, 0, 0};
constexpr int piece_value(Piece p) { return piece_type_values[type_of(p)]; }

constexpr int file_of(Square s) { return s & 7; }
constexpr int rank_of(Square s) { return s >> 3; }
constexpr Square make_square(int file, int rank) { return Square(rank * 8 + file); }
constexpr Bitboard square_bb(Square s) { return Bitboard(1) << s; }

enum class MoveKind : std::uint8_t { normal = 0, promotion = 1, en_passant = 2, castling = 3 };

// The 16-bit move: bits 0-5 destination, 6-11 origin, 12-13 promotion type minus 2,
// 14-15 kind. 0 is "no move", 65 (b1 to b1) the null move. Castling is written as the
// king moving onto its own rook's square.
class PackedMove {
  public:
    // Default-initialised moves are left unset, so that move buffers cost nothing to
    // declare; PackedMove{} and none() are "no move".
    PackedMove() = default;
    constexpr explicit PackedMove(std::uint16_t raw) : bits_(raw) {}
    constexpr PackedMove(Square from, Square to) : bits_(std::uint16_t(from << 6 | to)) {}
    constexpr PackedMove(MoveKind kind, Square from, Square to, PieceType promo = knight)
        : bits_(std::uint16_t(int(kind) << 14 | (promo - knight) << 12 | from << 6 | to)) {}

    static constexpr PackedMove none() { return PackedMove(std::uint16_t(0)); }
    static constexpr PackedMove null() { return PackedMove(std::uint16_t(65)); }

    constexpr Square from() const { return Square((bits_ >> 6) & 63); }
    constexpr Square to() const { return Square(bits_ & 63); }
    constexpr MoveKind kind() const { return MoveKind(bits_ >> 14); }
    constexpr PieceType promotion_type() const { return PieceType(((bits_ >> 12) & 3) + knight); }
    constexpr std::uint16_t raw() const { return bits_; }
    // A real move: neither "no move" nor the null move.
    constexpr bool is_ok() const { return from() != to(); }
    constexpr explicit operator bool() const { return bits_ != 0; }

    friend constexpr bool operator==(PackedMove a, PackedMove b) = default;

  private:
    std::uint16_t bits_;
};

static_assert(sizeof(PackedMove) == 2);

}  // namespace kelno
