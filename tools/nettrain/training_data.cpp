/*
 * Stores games as binary blocks with a check value, and reads them back with every block verified.
 * A file is a 16-byte header followed by one block per game: a 12-byte head, 28 bytes per position
 * and a 4-byte check value. The writer encodes a whole game at a time, while the reader hands over
 * a game only after all its checks have passed. The reader's end_offset is the place at which the
 * writer can be opened to continue the file.
 */
#include "tools/nettrain/training_data.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace Kelno::Training {

namespace {

constexpr char kFileMarker[8] = {'K', 'E', 'L', 'N', 'O', 'D', 'A', 'T'};
constexpr std::uint32_t kVersion = 1;
constexpr std::uint32_t kBlockMarker = 0x4D41474Bu;  // "KGAM"
// Marker 4, game number 4, position count 2, result 1 and a zero byte.
constexpr std::size_t kBlockHeadBytes = 12;

// Xor and multiplication by an odd number can both be undone, so changing a single byte always
// changes the result; wider damage is missed only by rare chance.
std::uint32_t fnv1a(const std::uint8_t* data, std::size_t size) {
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h;
}

// Numbers are stored low byte first whatever the machine's own order: 0x1234 becomes 34 12.
void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_u64(std::vector<std::uint8_t>& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
std::uint16_t get_u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t get_u32(const std::uint8_t* p) {
    // Widened to unsigned before shifting, because a byte promoted to int could reach the sign bit
    // when shifted by 24.
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}
std::uint64_t get_u64(const std::uint8_t* p) { return get_u32(p) | std::uint64_t{get_u32(p + 4)} << 32; }

std::vector<std::uint8_t> header_bytes() {
    std::vector<std::uint8_t> h(kFileMarker, kFileMarker + 8);
    put_u32(h, kVersion);
    // The record size is part of the header, so a file with records of another size is refused at
    // once.
    put_u32(h, kPositionBytes);
    return h;
}

std::string at(const std::string& path, std::uint64_t offset, const std::string& what) {
    return path + ": offset " + std::to_string(offset) + ": " + what;
}

// Checks a decoded position: pieces only on occupied squares, known codes, at most 32.
bool position_is_sound(const TrainingPosition& p) {
    const int count = __builtin_popcountll(p.occupancy);
    // Checked first because a record has room for only 32 piece codes, two to a byte.
    if (count > 32 || p.side_to_move > 1) return false;
    for (int i = 0; i < 32; ++i) {
        const int code = p.piece_at_index(i);
        const bool known = (code >= 1 && code <= 6) || (code >= 9 && code <= 14);
        // With 3 occupied squares, indices 0 to 2 need a known code and 3 to 31 must be 0. Codes
        // 7, 8 and 15 are refused everywhere.
        if (i < count ? !known : code != 0) return false;
    }
    return true;
}

}  // namespace

std::vector<std::uint8_t> encode_game(const TrainingGame& game) {
    std::vector<std::uint8_t> out;
    out.reserve(kBlockHeadBytes + game.positions.size() * kPositionBytes + 4);
    put_u32(out, kBlockMarker);
    put_u32(out, game.number);
    // The field has 16 bits; TrainingDataWriter::write checks the game's length before it encodes.
    put_u16(out, static_cast<std::uint16_t>(game.positions.size()));
    out.push_back(static_cast<std::uint8_t>(game.result));
    out.push_back(0);
    for (const TrainingPosition& p : game.positions) {
        put_u64(out, p.occupancy);
        out.insert(out.end(), p.pieces, p.pieces + 16);
        put_u16(out, static_cast<std::uint16_t>(p.score));
        out.push_back(p.side_to_move);
        out.push_back(p.halfmove_clock);
    }
    // Covers the head as well as the positions, so a changed count, number or result is noticed
    // too.
    put_u32(out, fnv1a(out.data(), out.size()));
    return out;
}

ScanResult read_training_file(const std::string& path, const std::function<void(const TrainingGame&)>& game,
                              bool allow_torn_tail) {
    ScanResult r;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        r.error = path + ": cannot open";
        return r;
    }
    std::vector<std::uint8_t> block;
    std::uint8_t head[kHeaderBytes];
    const std::size_t got_header = std::fread(head, 1, kHeaderBytes, f);
    const std::vector<std::uint8_t> expected = header_bytes();
    // The length is tested first, since after a short read part of head is not filled.
    if (got_header != kHeaderBytes || std::memcmp(head, expected.data(), kHeaderBytes) != 0) {
        r.error = at(path, 0,
                     got_header != kHeaderBytes ? "file too short for its header"
                                                : "not a training data file of this version");
        std::fclose(f);
        return r;
    }
    std::uint64_t offset = kHeaderBytes;
    r.end_offset = offset;
    TrainingGame g;
    for (;;) {
        std::uint8_t bh[kBlockHeadBytes];
        const std::size_t n = std::fread(bh, 1, kBlockHeadBytes, f);
        // Nothing left to read exactly between two blocks is the regular end of a file.
        if (n == 0) break;
        // Only a file that ends too early can pass as torn; damage inside a complete block is an
        // error even with allow_torn_tail. end_offset stays behind the last whole block, so
        // opening the writer there cuts the remains off.
        auto torn = [&](const char* what) {
            if (allow_torn_tail) {
                r.torn_tail = true;
                r.ok = true;
            } else {
                r.error = at(path, offset, what);
            }
        };
        if (n < kBlockHeadBytes) {
            torn("file ends inside a game block header");
            break;
        }
        if (get_u32(bh) != kBlockMarker) {
            r.error = at(path, offset, "damaged game block (no block marker)");
            std::fclose(f);
            return r;
        }
        // The count is not verified yet, but 16 bits limit the block to 65535 * 28 + 4 bytes after
        // its head.
        const std::size_t count = get_u16(bh + 8);
        const std::size_t rest = count * kPositionBytes + 4;
        // The head is copied in front of the rest because the check value was computed over both.
        block.assign(bh, bh + kBlockHeadBytes);
        block.resize(kBlockHeadBytes + rest);
        if (std::fread(block.data() + kBlockHeadBytes, 1, rest, f) != rest) {
            torn("file ends inside a game block");
            break;
        }
        const std::size_t body = block.size() - 4;
        if (fnv1a(block.data(), body) != get_u32(block.data() + body)) {
            r.error = at(path, offset, "damaged game block (check value differs)");
            std::fclose(f);
            return r;
        }
        g.number = get_u32(bh + 4);
        g.result = static_cast<std::int8_t>(bh[10]);
        // Game numbers must strictly increase, so a repeated number is refused while gaps are
        // accepted. The first game has nothing to be compared with.
        if (g.result < -1 || g.result > 1 || bh[11] != 0 ||
            (r.last_game >= 0 && g.number <= static_cast<std::uint64_t>(r.last_game))) {
            r.error = at(path, offset, "damaged game block (result or game number out of order)");
            std::fclose(f);
            return r;
        }
        g.positions.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* p = block.data() + kBlockHeadBytes + i * kPositionBytes;
            TrainingPosition& t = g.positions[i];
            t.occupancy = get_u64(p);
            std::memcpy(t.pieces, p + 8, 16);
            t.score = static_cast<std::int16_t>(get_u16(p + 24));
            t.side_to_move = p[26];
            t.halfmove_clock = p[27];
            if (!position_is_sound(t)) {
                // Names the record and not its block: in a first block at 16, record 0 is at 16 +
                // 12 = 28.
                r.error =
                    at(path, offset + kBlockHeadBytes + i * kPositionBytes, "impossible position record");
                std::fclose(f);
                return r;
            }
        }
        // g is reused for the next block, so a callback that wants to keep the game must copy it.
        // An empty callback just checks and counts.
        if (game) game(g);
        ++r.games;
        r.positions += count;
        r.last_game = g.number;
        offset += block.size();
        r.end_offset = offset;
    }
    std::fclose(f);
    // The loop is left by break both at a regular end and at a torn one; only a torn end that is
    // not allowed has set an error.
    if (r.error.empty()) r.ok = true;
    return r;
}

TrainingDataWriter::~TrainingDataWriter() { close(); }

// Offset 0 starts a new file and erases one already there. Any other offset must be the end of a
// whole block within the file, as end_offset is: what follows it is cut off and new games are
// appended.
bool TrainingDataWriter::open(const std::string& path, std::uint64_t offset, std::string* error) {
    close();
    if (offset == 0) {
        file_ = std::fopen(path.c_str(), "wb");
        if (file_ == nullptr) {
            *error = path + ": cannot create";
            return false;
        }
        const std::vector<std::uint8_t> h = header_bytes();
        if (std::fwrite(h.data(), 1, h.size(), file_) != h.size()) {
            *error = path + ": cannot write";
            close();
            return false;
        }
        return true;
    }
    std::error_code ec;
    std::filesystem::resize_file(path, offset, ec);
    if (ec) {
        *error = path + ": cannot cut to offset " + std::to_string(offset) + ": " + ec.message();
        return false;
    }
    file_ = std::fopen(path.c_str(), "ab");
    if (file_ == nullptr) {
        *error = path + ": cannot open for appending";
        return false;
    }
    return true;
}

bool TrainingDataWriter::write(const TrainingGame& game) {
    if (file_ == nullptr || game.positions.size() > kMaxPositionsPerGame) return false;
    const std::vector<std::uint8_t> b = encode_game(game);
    // True means the stream took all the bytes; they may still be in its buffer until flush or
    // close.
    return std::fwrite(b.data(), 1, b.size(), file_) == b.size();
}

bool TrainingDataWriter::flush() { return file_ != nullptr && std::fflush(file_) == 0; }

// Can be called repeatedly, as open and the destructor rely on. It reports no failure, so a caller
// who needs to know calls flush first.
void TrainingDataWriter::close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
}

}  // namespace Kelno::Training
