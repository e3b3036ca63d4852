/*
 * Decodes a binary oracle file, read whole into memory, into test cases. A cursor walks the bytes
 * and remembers a failed read, so the parser can take many fields in a row and test for truncation
 * once. Each case yields a name, an initial and a final state and a cycle count; its bus
 * transactions are stepped over, leaving just an address-error flag.
 */
#include "cpu68k/tests/oracle_file.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace cpu68k::testing {

namespace {

class Cursor {
  public:
    explicit Cursor(const std::vector<unsigned char>& data) : data_(data) {}
    bool ok() const { return ok_; }
    size_t offset() const { return offset_; }
    void seek(size_t offset) {
        if (offset > data_.size()) ok_ = false;
        offset_ = offset;
    }
    uint32_t u32() { return take(4); }
    uint32_t u16() { return take(2); }
    uint32_t u8() { return take(1); }
    std::string text(uint32_t n) {
        if (!ok_ || data_.size() - offset_ < n) {
            ok_ = false;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(data_.data() + offset_), n);
        offset_ += n;
        return s;
    }

  private:
    uint32_t take(int n) {
        // ok_ is tested first because seek can leave offset_ past the end, where the unsigned
        // subtraction would wrap to a huge count.
        if (!ok_ || data_.size() - offset_ < static_cast<size_t>(n)) {
            ok_ = false;
            return 0;
        }
        uint32_t v = 0;
        // Values are little-endian, so the highest byte is taken first: bytes 34 12 give 0x12,
        // then 0x1234.
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | data_[offset_ + i];
        offset_ += n;
        return v;
    }
    const std::vector<unsigned char>& data_;
    size_t offset_ = 0;
    bool ok_ = true;
};

bool read_state(Cursor& in, OracleState& s) {
    in.u32();
    if (in.u32() != 0x01234567) return false;
    for (auto& r : s.d) r = in.u32();
    for (auto& r : s.a) r = in.u32();
    s.usp = in.u32();
    s.ssp = in.u32();
    s.sr = in.u32();
    s.pc = in.u32();
    s.prefetch[0] = in.u32();
    s.prefetch[1] = in.u32();
    uint32_t count = in.u32();
    // A count of 1048576 still passes; a larger one fails the state before any entry is read.
    if (count > 1u << 20) return false;
    s.ram.clear();
    for (uint32_t i = 0; i < count && in.ok(); ++i) {
        uint32_t address = in.u32();
        uint32_t word = in.u16();
        s.ram.emplace_back(address, static_cast<uint16_t>(word));
    }
    return in.ok();
}

}  // namespace

bool read_oracle_file(const std::string& path, std::vector<OracleCase>& cases, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Cursor in(data);
    if (in.u32() != 0x1A3F5D71) {
        error = "bad file magic in " + path;
        return false;
    }
    uint32_t count = in.u32();
    cases.clear();
    for (uint32_t t = 0; t < count; ++t) {
        size_t start = in.offset();
        uint32_t length = in.u32();
        OracleCase c;
        bool good = in.u32() == 0xABC12367;
        in.u32();
        // Once good is false, && skips the later reads and the cursor falls out of step, but the
        // check after the transactions then rejects the case.
        good = good && in.u32() == 0x89ABCDEF;
        c.name = in.text(in.u32());
        good = good && read_state(in, c.initial) && read_state(in, c.final);
        in.u32();
        good = good && in.u32() == 0x456789AB;
        c.cycles = in.u32();
        uint32_t transactions = in.u32();
        for (uint32_t i = 0; i < transactions && in.ok(); ++i) {
            uint32_t kind = in.u8();
            in.u32();
            // A kind 0 record ends here after 5 bytes; the others carry five more words, 25 bytes
            // in all.
            if (kind == 0) continue;
            for (int k = 0; k < 5; ++k) in.u32();
            if (kind == 4 || kind == 5) c.address_error = true;
        }
        if (!good || !in.ok()) {
            error = "malformed test " + std::to_string(t) + " in " + path;
            return false;
        }
        // length counts from its own field, so the next case starts at start + length even if
        // bytes remain unread.
        in.seek(start + length);
        cases.push_back(std::move(c));
    }
    return true;
}

}  // namespace cpu68k::testing
