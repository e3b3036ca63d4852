// A minimal writer of the network stream for the generator: header, LEB128 blocks, raw bytes
// and layer stacks. Kept apart from the engine's reader on purpose: the tests read the
// generator's files with the engine, so two independent codings of the format meet there.
#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

namespace Kelno::NetGen {

class NetworkWriter {
  public:
    explicit NetworkWriter(std::ostream& out) : out_(out) {}

    void u32(std::uint32_t v) {
        const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
        out_.write(b, 4);
    }
    void text(std::string_view t) { out_.write(t.data(), static_cast<std::streamsize>(t.size())); }
    void zeros(std::uint64_t count) {
        static const char block[1 << 16] = {};
        while (count > 0) {
            const std::uint64_t n = count < sizeof block ? count : sizeof block;
            out_.write(block, static_cast<std::streamsize>(n));
            count -= n;
        }
    }
    // A block of `count` zero values: each takes the one byte 0x00.
    void zero_leb128_block(std::uint32_t count) {
        text("COMPRESSED_LEB128");
        u32(count);
        zeros(count);
    }
    // A block of `count` values, value(i) giving the i-th, in the minimal signed encoding. The
    // values are visited twice: once to count the bytes, once to write them.
    template <typename ValueOf>
    void leb128_block(std::size_t count, ValueOf value) {
        std::uint64_t size = 0;
        for (std::size_t i = 0; i < count; ++i) size += encoded_size(value(i));
        text("COMPRESSED_LEB128");
        u32(static_cast<std::uint32_t>(size));
        std::vector<char> buffer;
        buffer.reserve(1 << 16);
        for (std::size_t i = 0; i < count; ++i) {
            std::int32_t v = value(i);
            for (;;) {
                const auto byte = static_cast<std::uint8_t>(v & 0x7F);
                v >>= 7;
                const bool done = ((byte & 0x40) != 0 && v == -1) || ((byte & 0x40) == 0 && v == 0);
                buffer.push_back(static_cast<char>(done ? byte : (byte | 0x80)));
                if (done) break;
            }
            if (buffer.size() >= (1 << 16) - 8) {
                out_.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
                buffer.clear();
            }
        }
        out_.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    }
    void bytes(const std::int8_t* data, std::size_t count) {
        out_.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(count));
    }
    bool ok() const { return static_cast<bool>(out_); }

  private:
    static int encoded_size(std::int32_t v) {
        int n = 1;
        for (;;) {
            const bool sign = (v & 0x40) != 0;
            v >>= 7;
            if ((sign && v == -1) || (!sign && v == 0)) return n;
            ++n;
        }
    }

    std::ostream& out_;
};

}  // namespace Kelno::NetGen
