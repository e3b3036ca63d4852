/*
 * Turns a compact model into bytes and back, and puts those bytes on disk. The layout is a marker,
 * a version, a description, a section count, the sections and a final check value over everything
 * before it. Writing and reading mirror each other field by field with no tags between the arrays,
 * so a change to the order or an element type on one side must be made on the other. Reading runs
 * through one bounded cursor that the nested readers share, and the caller's model is replaced
 * only when the whole file has been accepted.
 */
#include "tools/netgen/model_file.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tools/netgen/threat_numbering.h"

namespace Kelno::NetGen {

namespace {

constexpr char kMarker[8] = {'K', 'E', 'L', 'N', 'O', 'M', 'D', 'L'};
constexpr std::uint32_t kModelVersion = 1;        // no threat factors
constexpr std::uint32_t kThreatModelVersion = 2;  // every section says whether it has them
// Stored low byte first, the bytes 4B 54 48 52 appear in the file in the order of the letters.
constexpr std::uint32_t kThreatMarker = 0x5248544Bu;  // "KTHR"
constexpr std::size_t kMaxDescription = 200;

// 32-bit FNV-1a: each byte is mixed in by xor before the multiplication, which wraps modulo 2^32.
// Empty input gives the starting constant. Writer and reader both use it, so any change here makes
// existing files fail their check.
std::uint32_t fnv1a(const std::uint8_t* data, std::size_t size) {
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h;
}

class Out {
  public:
    // Open to the caller, because the marker, the description and a finished threat body are
    // appended raw, without a length or conversion.
    std::vector<std::uint8_t> bytes;
    template <typename T>
    void put(T v) {
        using U = std::make_unsigned_t<T>;
        // The shifts work on the unsigned value, so negative numbers are stored as two's
        // complement, low byte first on every host: a 16-bit -2 becomes FE FF.
        const U u = static_cast<U>(v);
        for (std::size_t i = 0; i < sizeof(T); ++i) bytes.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    }
    // The element type of the container fixes how many bytes each value takes, and no count is
    // written; the reader knows the counts from the shape.
    template <typename C>
    void put_all(const C& values) {
        for (auto v : values) put(v);
    }
};

// A cursor over bytes it does not own: the vector must outlive it. A copy reads the same bytes but
// moves independently.
class In {
  public:
    // The end may lie before the end of the vector, which keeps the file's trailing check value
    // out of reach of the section readers.
    In(const std::vector<std::uint8_t>& b, std::size_t end) : bytes_(b), end_(end) {}
    template <typename T>
    bool get(T* v) {
        // The position never passes the end, so this unsigned subtraction cannot wrap. A failed
        // read leaves both the position and the target unchanged.
        if (end_ - at_ < sizeof(T)) return false;
        std::make_unsigned_t<T> u = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            u = static_cast<std::make_unsigned_t<T>>(u | std::make_unsigned_t<T>(bytes_[at_ + i]) << (8 * i));
        at_ += sizeof(T);
        *v = static_cast<T>(u);
        return true;
    }
    // Stops at the first value that does not fit; the values before it stay stored and consumed,
    // so a caller must give up on failure.
    template <typename T>
    bool get_all(T* values, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            if (!get(&values[i])) return false;
        return true;
    }
    std::size_t offset() const { return at_; }
    std::size_t remaining() const { return end_ - at_; }
    const std::uint8_t* here() const { return bytes_.data() + at_; }
    bool get_text(std::string* t, std::size_t n) {
        if (end_ - at_ < n) return false;
        t->assign(reinterpret_cast<const char*>(bytes_.data() + at_), n);
        at_ += n;
        return true;
    }

  private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t end_;
    std::size_t at_ = 0;
};

// Any width but 1024 is called small, which holds because sections of other widths than 1024 and
// 128 are refused before this is used.
const char* network_of(std::uint32_t width) { return width == 1024 ? "big network" : "small network"; }

}  // namespace

// Gives every weight array its full size for the width. The reader depends on this: it fills the
// vectors by their size and takes no length from the file.
ModelSection ModelSection::zero(std::uint32_t width) {
    ModelSection s;
    s.width = width;
    s.biases.assign(width, 0);
    s.shared.assign(std::size_t{kSharedRows} * width, 0);
    s.psqt.assign(std::size_t{kModelPieceSquareFeatures} * kModelBuckets, 0);
    for (ModelStack& st : s.stacks) st.w1.assign(std::size_t{16} * width, 0);
    return s;
}

// Needs the width to be set already, since the row array is sized from it.
void ModelSection::add_zero_threats() {
    threat_rows.assign(std::size_t{kThreatFactorRows} * width, 0);
    threat_psqt.assign(std::size_t{kThreatFactorRows} * kModelBuckets, 0);
}

std::vector<std::uint8_t> model_bytes(const CompactModel& model) {
    // One section with threat factors puts the whole file into version 2, where each section then
    // carries a threat word, zero for a section without them.
    bool threats = false;
    for (const ModelSection& s : model.sections) threats = threats || s.has_threats();
    Out o;
    o.bytes.assign(kMarker, kMarker + 8);
    o.put(threats ? kThreatModelVersion : kModelVersion);
    o.put(static_cast<std::uint32_t>(model.description.size()));
    o.bytes.insert(o.bytes.end(), model.description.begin(), model.description.end());
    o.put(static_cast<std::uint32_t>(model.sections.size()));
    for (const ModelSection& s : model.sections) {
        for (std::uint32_t v : {s.width, kSharedRows, kModelPieceSquareFeatures, kModelBuckets, kModelStacks,
                                kModelL1Outputs, kModelL2Outputs})
            o.put(v);
        o.put_all(s.biases);
        o.put_all(s.shared);
        o.put_all(s.psqt);
        for (const ModelStack& st : s.stacks) {
            o.put_all(st.b1);
            o.put_all(st.w1);
            o.put_all(st.b2);
            o.put_all(st.w2);
            o.put(st.b3);
            o.put_all(st.w3);
        }
        // A version 1 section ends here without a threat word, and the reader looks for one only
        // in version 2.
        if (!threats) continue;
        if (!s.has_threats()) {
            o.put(std::uint32_t{0});
            continue;
        }
        // The body is built apart because its length goes in front of it and its own check value
        // behind it, both computed from the finished bytes.
        Out body;
        for (std::uint32_t v : {s.width, kThreatFactorRows, kModelBuckets}) body.put(v);
        body.put_all(s.threat_rows);
        body.put_all(s.threat_psqt);
        o.put(kThreatMarker);
        o.put(static_cast<std::uint32_t>(body.bytes.size()));
        o.bytes.insert(o.bytes.end(), body.bytes.begin(), body.bytes.end());
        o.put(fnv1a(body.bytes.data(), body.bytes.size()));
    }
    // The hash is computed before its four bytes are appended, so it covers all that precedes it,
    // the threat parts' check values included.
    o.put(fnv1a(o.bytes.data(), o.bytes.size()));
    return o.bytes;
}

bool write_model(const std::string& path, const CompactModel& model, std::string* error) {
    const std::vector<std::uint8_t> b = model_bytes(model);
    // The bytes go to a neighbouring file first and take the final name only when complete, so a
    // failed write does not leave a half-written model under that name.
    const std::string temporary = path + ".part";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (f == nullptr) {
        *error = temporary + ": cannot create";
        return false;
    }
    const bool written = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    // Buffered data may fail to reach the disk only at closing, so this result counts too. It is
    // taken separately so that the file is closed even after a short write.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        *error = path + ": cannot write";
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool read_model(const std::string& path, CompactModel* model, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "model file " + path + ": cannot open";
        return false;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    return read_model_bytes(bytes, path, model, error);
}

namespace {

// A section's threat part (version 2), at the reader's place. A cut or damaged part is
// reported with its offset (`located`), since the file's own check value cannot say where.
bool read_threat_part(In& in, ModelSection& s, std::string* error, bool* located) {
    // Taken before the threat word is read, so the reported offset is where the part begins.
    const std::size_t at = in.offset();
    std::uint32_t kind = 0, length = 0;
    if (!in.get(&kind)) {
        *error = std::string(network_of(s.width)) + " section is cut short";
        return false;
    }
    if (kind == 0) return true;
    const std::string part =
        std::string("the ") + network_of(s.width) + "'s threat part at offset " + std::to_string(at);
    if (kind != kThreatMarker) {
        *error = part + " has no threat marker";
        *located = true;
        return false;
    }
    // The declared length must leave room for the body and its four-byte check value. Passing this
    // test is what lets the hash below read that many bytes and the two reads after it go
    // unchecked.
    if (!in.get(&length) || in.remaining() < std::size_t{length} + 4) {
        *error = part + " is cut short (it declares " + std::to_string(length) + " bytes and a check value, " +
                 std::to_string(in.remaining()) + " bytes remain)";
        *located = true;
        return false;
    }
    const std::uint32_t computed = fnv1a(in.here(), length);
    In body = in;  // reads the body; `in` moves past it and its check value
    std::string skip;
    in.get_text(&skip, length);
    std::uint32_t check = 0;
    in.get(&check);
    if (computed != check) {
        *error = part + " is damaged (its check value differs)";
        *located = true;
        return false;
    }
    // The part's own check value has matched by now, so the errors below are about its shape and
    // leave `located` false.
    std::uint32_t shape[3];
    if (!body.get_all(shape, 3)) {
        *error = part + " is too short for its shape";
        return false;
    }
    const std::uint32_t expected[3] = {s.width, kThreatFactorRows, kModelBuckets};
    const char* names[3] = {"width", "threat factor rows", "threat PSQT buckets"};
    if (s.width != 1024) {
        *error = std::string("the ") + network_of(s.width) + " section has threat factors, but only the big "
                 "network (width 1024) has threat features";
        return false;
    }
    for (int k = 0; k < 3; ++k)
        if (shape[k] != expected[k]) {
            *error = std::string(network_of(s.width)) + " threat part has " + std::to_string(shape[k]) + " " +
                     names[k] + ", the architecture has " + std::to_string(expected[k]);
            return false;
        }
    s.add_zero_threats();
    // Twelve bytes for the three shape words, two for each row value and four for each PSQT value.
    // The copy's end is still that of the file, so this comparison is what ties the reads below to
    // the declared length.
    const std::size_t size = 12 + s.threat_rows.size() * 2 + s.threat_psqt.size() * 4;
    if (length != size) {
        *error = part + " holds " + std::to_string(length) + " bytes, its shape needs " + std::to_string(size);
        return false;
    }
    body.get_all(s.threat_rows.data(), s.threat_rows.size());
    body.get_all(s.threat_psqt.data(), s.threat_psqt.size());
    return true;
}

// Reads the sections of a model whose header has been read; `located` tells that the error
// found where a part of the file is damaged or cut.
bool read_sections(In& in, std::size_t body_end, std::uint32_t version, CompactModel* model, std::string* error,
                   bool* located) {
    // The description length is tested before any text is copied, and a count above two is refused
    // since there are only two networks.
    std::uint32_t length = 0, count = 0;
    if (!in.get(&length) || length > kMaxDescription || !in.get_text(&model->description, length) ||
        !in.get(&count) || count > 2) {
        *error = "damaged header";
        return false;
    }
    model->sections.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t shape[7];
        if (!in.get_all(shape, 7)) {
            *error = "cut inside a section header";
            return false;
        }
        const std::uint32_t width = shape[0];
        if ((width != 1024 && width != 128) || model->section(width) != nullptr) {
            *error = "section " + std::to_string(i) + " has width " + std::to_string(width) +
                     ", which matches neither network (big 1024, small 128) or repeats one";
            return false;
        }
        const std::uint32_t expected[7] = {width,          kSharedRows,  kModelPieceSquareFeatures,
                                           kModelBuckets,  kModelStacks, kModelL1Outputs,
                                           kModelL2Outputs};
        const char* names[7] = {"width",        "shared rows",      "piece-square features", "PSQT buckets",
                                "layer stacks", "affine_1 outputs", "affine_2 outputs"};
        // Starts at 1 because the width was judged above, with its own message.
        for (int k = 1; k < 7; ++k)
            if (shape[k] != expected[k]) {
                *error = std::string(network_of(width)) + " section has " + std::to_string(shape[k]) + " " +
                         names[k] + ", the architecture has " + std::to_string(expected[k]);
                return false;
            }
        // Memory is sized from the architecture's constants once the shape has matched, not from
        // numbers in the file.
        ModelSection s = ModelSection::zero(width);
        bool ok = in.get_all(s.biases.data(), s.biases.size()) &&
                  in.get_all(s.shared.data(), s.shared.size()) && in.get_all(s.psqt.data(), s.psqt.size());
        // Once a read has failed, `ok` skips all later ones. The field order must stay that of
        // `model_bytes`.
        for (ModelStack& st : s.stacks)
            ok = ok && in.get_all(st.b1.data(), 16) && in.get_all(st.w1.data(), st.w1.size()) &&
                 in.get_all(st.b2.data(), 32) && in.get_all(st.w2.data(), st.w2.size()) && in.get(&st.b3) &&
                 in.get_all(st.w3.data(), 32);
        if (!ok) {
            *error = std::string(network_of(width)) + " section is cut short";
            return false;
        }
        if (version == kThreatModelVersion && !read_threat_part(in, s, error, located)) return false;
        model->sections.push_back(std::move(s));
    }
    if (in.offset() != body_end) {
        *error = std::to_string(body_end - in.offset()) + " bytes follow the last section";
        return false;
    }
    return true;
}

}  // namespace

bool read_model_bytes(const std::vector<std::uint8_t>& bytes, const std::string& name, CompactModel* model,
                      std::string* error) {
    const std::string where = "model file " + name + ": ";
    // The smallest file has 24 bytes: marker 8, then version, description length, section count
    // and check value at 4 each. This leaves at least 20 before the check value, so the marker and
    // version reads below cannot fail.
    if (bytes.size() < 8 + 4 + 4 + 4 + 4 || std::memcmp(bytes.data(), kMarker, 8) != 0) {
        *error = where + "not a network model file";
        return false;
    }
    const std::size_t body = bytes.size() - 4;
    std::uint32_t check = 0;
    for (int i = 0; i < 4; ++i) check |= std::uint32_t{bytes[body + i]} << (8 * i);
    In in(bytes, body);
    std::string skip;
    in.get_text(&skip, 8);
    std::uint32_t version = 0;
    in.get(&version);
    if (version != kModelVersion && version != kThreatModelVersion) {
        *error = where + "version " + std::to_string(version) + ", this generator reads versions " +
                 std::to_string(kModelVersion) + " and " + std::to_string(kThreatModelVersion);
        return false;
    }
    // The sections are read before the check value is judged, so that a damaged or cut threat
    // part (the bulk of a version-2 file) is reported where it lies; every read is bounded.
    CompactModel read;
    std::string problem;
    bool located = false;
    const bool parsed = read_sections(in, body, version, &read, &problem, &located);
    // A wrong check value outranks a parse error: a mismatch in damaged bytes would mislead, so
    // its text is kept only when it says where the damage lies. With a matching value, the parse
    // error below is reported as it stands.
    if (fnv1a(bytes.data(), body) != check) {
        *error = where + (located ? problem : "damaged or cut (check value differs)");
        return false;
    }
    if (!parsed) {
        *error = where + problem;
        return false;
    }
    *model = std::move(read);
    return true;
}

}  // namespace Kelno::NetGen
