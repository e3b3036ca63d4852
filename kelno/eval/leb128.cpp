#include "kelno/eval/leb128.h"

#include <array>
#include <istream>
#include <ostream>

#include "kelno/eval/little_endian.h"

namespace Kelno::Eval::NNUE {
namespace {

constexpr std::size_t kReadChunk = 8192;
constexpr std::size_t kWriteChunk = 4096;
// A 32-bit value takes at most 5 bytes; longer runs of continuation bytes are accepted up to
// this bound and then refused, so that a damaged block cannot make the decoder spin.
constexpr std::size_t kMaxBytesPerValue = 10;

// Pulls the bytes of one block in pieces of at most 8,192 bytes, never beyond its byte count.
class BlockReader {
  public:
    BlockReader(std::istream& in, std::uint32_t byte_count) : in_(in), remaining_(byte_count) {}

    bool next(std::uint8_t& byte) {
        if (position_ == filled_) {
            if (remaining_ == 0) return false;
            const std::size_t n = remaining_ < kReadChunk ? remaining_ : kReadChunk;
            in_.read(reinterpret_cast<char*>(buffer_.data()), static_cast<std::streamsize>(n));
            if (!in_) return false;
            filled_ = n;
            position_ = 0;
        }
        byte = buffer_[position_++];
        --remaining_;
        return true;
    }

    // The next n bytes of the block when they are all buffered already, else null; taken
    // with consume.
    const std::uint8_t* buffered(std::size_t n) const {
        return filled_ - position_ >= n ? buffer_.data() + position_ : nullptr;
    }
    void consume(std::size_t n) {
        position_ += n;
        remaining_ -= static_cast<std::uint32_t>(n);
    }

  private:
    std::istream& in_;
    std::uint32_t remaining_;
    std::array<std::uint8_t, kReadChunk> buffer_{};
    std::size_t filled_ = 0;
    std::size_t position_ = 0;
};

// next(byte) gives the value's bytes one by one, false when there is none.
template <typename Next>
bool decode_value_from(Next&& next, std::uint32_t& value) {
    std::uint32_t result = 0;
    int shift = 0;
    std::uint8_t byte = 0;
    for (std::size_t count = 0;; ++count) {
        if (count == kMaxBytesPerValue || !next(byte)) return false;
        if (shift < 32) result |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
        shift += 7;
        if ((byte & 0x80) == 0) break;
    }
    if (shift < 32 && (byte & 0x40) != 0) result |= ~std::uint32_t{0} << shift;
    value = result;
    return true;
}

// A value of at most three bytes (every 16-bit one, most 32-bit ones) from buffered bytes,
// without a branch per byte: 0 when the value is longer, else its length.
std::size_t decode_short_value(const std::uint8_t* bytes, std::uint32_t& value) {
    const std::uint32_t low =
        std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16;
    const std::uint32_t ends = ~low & 0x808080u;  // bytes without the continuation bit
    if (ends == 0) return 0;
    const int length = __builtin_ctz(ends) / 8 + 1;
    const std::uint32_t payload = (low & 0x7Fu) | ((low >> 1) & (0x7Fu << 7)) | ((low >> 2) & (0x7Fu << 14));
    // Sign-extended from the top payload bit of the last byte, as the byte loop does.
    const int unused = 32 - 7 * length;
    value = static_cast<std::uint32_t>(static_cast<std::int32_t>(payload << unused) >> unused);
    return static_cast<std::size_t>(length);
}

bool decode_value(BlockReader& reader, std::uint32_t& value) {
    // Most values lie wholly in the buffer: read straight from it, without the reader's
    // per-byte refill check. The bytes and the verdict are the same either way.
    if (const std::uint8_t* bytes = reader.buffered(kMaxBytesPerValue)) {
        if (const std::size_t length = decode_short_value(bytes, value)) {
            reader.consume(length);
            return true;
        }
        std::size_t used = 0;
        const bool ok = decode_value_from(
            [&](std::uint8_t& byte) {
                byte = bytes[used++];
                return true;
            },
            value);
        reader.consume(used);
        return ok;
    }
    return decode_value_from([&](std::uint8_t& byte) { return reader.next(byte); }, value);
}

bool read_header(std::istream& in, std::uint32_t& byte_count) {
    char marker[kLeb128MarkerLength];
    in.read(marker, sizeof marker);  // the marker text is not compared
    return read_u32(in, byte_count);
}

template <typename T, std::size_t N>
bool read_segments(std::istream& in, const std::array<std::span<T>, N>& segments) {
    std::uint32_t byte_count = 0;
    if (!read_header(in, byte_count)) return false;
    BlockReader reader(in, byte_count);
    for (const std::span<T>& segment : segments)
        for (T& slot : segment) {
            std::uint32_t value = 0;
            if (!decode_value(reader, value)) return false;
            slot = static_cast<T>(value);  // keeps the low 16 or 32 bits
        }
    return static_cast<bool>(in);
}

// Emits the minimal signed encoding of v through `emit`.
template <typename Emit>
void encode_value(std::int32_t v, Emit&& emit) {
    for (;;) {
        const std::uint8_t byte = static_cast<std::uint8_t>(v & 0x7F);
        v >>= 7;  // arithmetic shift
        if (((byte & 0x40) != 0 && v == -1) || ((byte & 0x40) == 0 && v == 0)) {
            emit(byte);
            return;
        }
        emit(static_cast<std::uint8_t>(byte | 0x80));
    }
}

template <typename T, std::size_t N>
bool write_segments(std::ostream& out, const std::array<std::span<const T>, N>& segments) {
    std::uint64_t byte_count = 0;
    for (const auto& segment : segments)
        for (T value : segment) byte_count += leb128_encoded_size(value);
    if (byte_count > 0xFFFFFFFFu) return false;
    out.write(kLeb128Marker, kLeb128MarkerLength);
    write_u32(out, static_cast<std::uint32_t>(byte_count));

    std::array<char, kWriteChunk> buffer;
    std::size_t used = 0;
    auto emit = [&](std::uint8_t byte) {
        buffer[used++] = static_cast<char>(byte);
        if (used == buffer.size()) {
            out.write(buffer.data(), static_cast<std::streamsize>(used));
            used = 0;
        }
    };
    for (const auto& segment : segments)
        for (T value : segment) encode_value(value, emit);
    if (used != 0) out.write(buffer.data(), static_cast<std::streamsize>(used));
    return static_cast<bool>(out);
}

}  // namespace

std::size_t leb128_encoded_size(std::int32_t value) {
    std::size_t n = 0;
    encode_value(value, [&n](std::uint8_t) { ++n; });
    return n;
}

bool read_leb128(std::istream& in, std::span<std::int16_t> destination) {
    return read_segments<std::int16_t, 1>(in, {destination});
}
bool read_leb128(std::istream& in, std::span<std::int32_t> destination) {
    return read_segments<std::int32_t, 1>(in, {destination});
}
bool read_leb128(std::istream& in, std::span<std::int32_t> first, std::span<std::int32_t> second) {
    return read_segments<std::int32_t, 2>(in, {first, second});
}

bool write_leb128(std::ostream& out, std::span<const std::int16_t> source) {
    return write_segments<std::int16_t, 1>(out, {source});
}
bool write_leb128(std::ostream& out, std::span<const std::int32_t> source) {
    return write_segments<std::int32_t, 1>(out, {source});
}
bool write_leb128(std::ostream& out, std::span<const std::int32_t> first,
                  std::span<const std::int32_t> second) {
    return write_segments<std::int32_t, 2>(out, {first, second});
}

}  // namespace Kelno::Eval::NNUE
