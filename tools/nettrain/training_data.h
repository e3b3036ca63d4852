// The training data file: positions of self-play games with the search's score and the
// game's result. A file is a 16-byte header followed by one block per game; each block
// carries its own check value, so a damaged or cut file is found where it goes wrong.
//
//   header: "KELNODAT", u32 version (1), u32 position record size (28)
//   block:  u32 marker "KGAM", u32 game number, u16 position count, i8 result for White
//           (1 win, 0 draw, -1 loss), u8 zero, count x 28-byte positions, u32 check value
//           (FNV-1a over the block's bytes before it)
//   position: u64 occupancy (a1 = bit 0), 16 bytes of piece codes, two per byte, low
//           nibble first, in ascending square order of the occupied squares; i16 score
//           for the side to move in internal units; u8 side to move; u8 halfmove clock
// Every field is little-endian. Games appear in increasing game number.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace Kelno::Training {

struct TrainingPosition {
    std::uint64_t occupancy = 0;
    std::uint8_t pieces[16] = {};  // piece codes (colour x 8 + type), two per byte
    std::int16_t score = 0;        // for the side to move
    std::uint8_t side_to_move = 0;
    std::uint8_t halfmove_clock = 0;

    int piece_at_index(int i) const { return (pieces[i / 2] >> (4 * (i % 2))) & 15; }
    void set_piece_at_index(int i, int code) {
        pieces[i / 2] =
            static_cast<std::uint8_t>((pieces[i / 2] & ~(15 << (4 * (i % 2)))) | (code << (4 * (i % 2))));
    }
    bool operator==(const TrainingPosition&) const = default;
};

struct TrainingGame {
    std::uint32_t number = 0;
    std::int8_t result = 0;  // for White: 1 win, 0 draw, -1 loss
    std::vector<TrainingPosition> positions;
    bool operator==(const TrainingGame&) const = default;
};

inline constexpr std::size_t kHeaderBytes = 16;
inline constexpr std::size_t kPositionBytes = 28;
inline constexpr std::size_t kMaxPositionsPerGame = 65535;

// What a scan of a file found: the games it holds and where the last whole block ends.
struct ScanResult {
    bool ok = false;
    std::string error;  // file name, offset and what is wrong, when not ok
    std::uint64_t games = 0;
    std::uint64_t positions = 0;
    std::int64_t last_game = -1;   // number of the last game, -1 for none
    std::uint64_t end_offset = 0;  // offset just after the last whole block
    bool torn_tail = false;        // the file ends inside a block (an interrupted write)
};

// Reads every game of a file in order and hands each to `game`. Fails with the file name
// and the offset on a wrong header, a damaged block, or a file that ends inside a block;
// with `allow_torn_tail` a cut last block is reported in the result instead of failing.
ScanResult read_training_file(const std::string& path, const std::function<void(const TrainingGame&)>& game,
                              bool allow_torn_tail = false);

// Appends games to a file; a new file gets its header first.
class TrainingDataWriter {
  public:
    TrainingDataWriter() = default;
    ~TrainingDataWriter();
    TrainingDataWriter(const TrainingDataWriter&) = delete;
    TrainingDataWriter& operator=(const TrainingDataWriter&) = delete;

    // Opens `path` for appending at `offset` (0: a new file, whose header is written); the
    // bytes after `offset` are dropped. Returns false with a message on failure.
    bool open(const std::string& path, std::uint64_t offset, std::string* error);
    bool write(const TrainingGame& game);
    bool flush();
    void close();

  private:
    std::FILE* file_ = nullptr;
};

// The block bytes of one game, as they go into a file.
std::vector<std::uint8_t> encode_game(const TrainingGame& game);

}  // namespace Kelno::Training
