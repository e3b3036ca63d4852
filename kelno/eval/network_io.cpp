// The network file format: header, feature transformer (LEB128 blocks and raw threat weights)
// and eight layer stacks, all little-endian without padding.
#include <array>
#include <cstddef>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <span>
#include <vector>

#include "kelno/eval/leb128.h"
#include "kelno/eval/little_endian.h"
#include "kelno/eval/network.h"
#include "kelno/eval/network_header.h"

namespace Kelno::Eval::NNUE {

// Hands the network hash back without judging it; the caller compares it. On failure the outputs
// may already be changed, and the description may hold only its first pieces.
bool read_network_header(std::istream& in, std::uint32_t& network_hash, std::string& description) {
    std::uint32_t version = 0;
    std::uint32_t length = 0;
    if (!read_u32(in, version) || !read_u32(in, network_hash) || !read_u32(in, length)) return false;
    if (version != kFileVersion) return false;
    // Read in pieces: a length field far beyond the real stream must not reserve that memory.
    description.clear();
    std::array<char, 4096> chunk;
    while (length > 0) {
        // A length of 10000 is read as 4096, 4096 and 1808 bytes; a length of zero skips the loop
        // and leaves the description empty.
        const std::uint32_t n = length < chunk.size() ? length : static_cast<std::uint32_t>(chunk.size());
        in.read(chunk.data(), n);
        // A short read sets the fail state, so an incomplete piece is never appended.
        if (!in) return false;
        description.append(chunk.data(), n);
        length -= n;
    }
    return true;
}

bool write_network_header(std::ostream& out, std::uint32_t network_hash, std::string_view description) {
    // The length field has 32 bits. A longer text would be cut by the cast below and no longer
    // match its length, so it is refused before anything is written.
    if (description.size() > 0xFFFFFFFFu) return false;
    write_u32(out, kFileVersion);
    write_u32(out, network_hash);
    write_u32(out, static_cast<std::uint32_t>(description.size()));
    out.write(description.data(), static_cast<std::streamsize>(description.size()));
    // A failed write leaves the stream in its error state, so one test at the end covers all the
    // fields.
    return static_cast<bool>(out);
}

namespace {

// Reads an output-major weight matrix and places it input-grouped.
bool read_grouped(std::istream& in, std::int8_t* grouped, std::size_t outputs, std::size_t inputs) {
    // The whole matrix is read first, so a truncated stream leaves the grouped array untouched. In
    // the file, the weight from input i to output o stands at o * inputs + i.
    std::vector<char> file_order(outputs * inputs);
    in.read(file_order.data(), static_cast<std::streamsize>(file_order.size()));
    if (!in) return false;
    for (std::size_t o = 0; o < outputs; ++o)
        for (std::size_t i = 0; i < inputs; ++i)
            grouped[grouped_weight_index(o, i, outputs)] =
                static_cast<std::int8_t>(file_order[o * inputs + i]);
    return true;
}

// The inverse of read_grouped through the same index function, so the two must change together. It
// reports nothing itself: the caller tests the stream.
void write_grouped(std::ostream& out, const std::int8_t* grouped, std::size_t outputs, std::size_t inputs) {
    std::vector<char> file_order(outputs * inputs);
    for (std::size_t o = 0; o < outputs; ++o)
        for (std::size_t i = 0; i < inputs; ++i)
            file_order[o * inputs + i] = static_cast<char>(grouped[grouped_weight_index(o, i, outputs)]);
    out.write(file_order.data(), static_cast<std::streamsize>(file_order.size()));
}

template <std::uint32_t L>
bool read_layer_stack(std::istream& in, LayerStack<L>& stack) {
    std::uint32_t hash = 0;
    // Every stack carries its own hash, so a stream that has slipped out of step or belongs to
    // another architecture is refused before this stack's arrays are filled.
    if (!read_u32(in, hash) || hash != Architecture<L>::layer_stack_hash) return false;
    if (!read_i32_array(in, stack.affine_1_biases, kAffine1Outputs) ||
        !read_grouped(in, stack.affine_1_weights, kAffine1Outputs, L))
        return false;
    if (!read_i32_array(in, stack.affine_2_biases, kAffine2Outputs) ||
        !read_grouped(in, stack.affine_2_weights, kAffine2Outputs, kAffine2Inputs))
        return false;
    if (!read_i32_array(in, stack.affine_3_bias, 1)) return false;
    // With a single output there is one row only, so these weights are read straight into place
    // without regrouping.
    in.read(reinterpret_cast<char*>(stack.affine_3_weights), kAffine3Inputs);
    return static_cast<bool>(in);
}

// Keeps the order of read_layer_stack field by field: hash, then biases before weights for each of
// the three layers.
template <std::uint32_t L>
bool write_layer_stack(std::ostream& out, const LayerStack<L>& stack) {
    write_u32(out, Architecture<L>::layer_stack_hash);
    write_i32_array(out, stack.affine_1_biases, kAffine1Outputs);
    write_grouped(out, stack.affine_1_weights, kAffine1Outputs, L);
    if (!out) return false;
    write_i32_array(out, stack.affine_2_biases, kAffine2Outputs);
    write_grouped(out, stack.affine_2_weights, kAffine2Outputs, kAffine2Inputs);
    if (!out) return false;
    write_i32_array(out, stack.affine_3_bias, 1);
    out.write(reinterpret_cast<const char*>(stack.affine_3_weights), kAffine3Inputs);
    return static_cast<bool>(out);
}

// Presents the rows as one run of Rows * Cols values, row after row, the form the LEB128 calls
// take.
template <typename T, std::size_t Rows, std::size_t Cols>
std::span<T> flat(T (&array)[Rows][Cols]) {
    return std::span<T>(&array[0][0], Rows * Cols);
}
template <typename T, std::size_t Rows, std::size_t Cols>
std::span<const T> flat(const T (&array)[Rows][Cols]) {
    return std::span<const T>(&array[0][0], Rows * Cols);
}

template <std::uint32_t L>
bool read_transformer(std::istream& in, FeatureTransformer<L>& ft) {
    std::uint32_t hash = 0;
    if (!read_u32(in, hash) || hash != Architecture<L>::transformer_hash) return false;
    // The order of the blocks is part of the format: biases, threat weights, piece-square weights,
    // then PSQT weights. The threat parts exist only for an architecture that has threats.
    if (!read_leb128(in, std::span<std::int16_t>(ft.biases))) return false;
    if constexpr (Architecture<L>::has_threats) {
        in.read(reinterpret_cast<char*>(&ft.threat_weights[0][0]), sizeof ft.threat_weights);
        if (!in) return false;
    }
    if (!read_leb128(in, flat(ft.weights))) return false;
    if constexpr (Architecture<L>::has_threats) {
        // One call fills both arrays, threat values first; write_transformer passes them in the
        // same order.
        if (!read_leb128(in, flat(ft.threat_psqt_weights), flat(ft.psqt_weights))) return false;
    } else {
        if (!read_leb128(in, flat(ft.psqt_weights))) return false;
    }
    // Done after all blocks have been read, and only to biases and piece-square weights. Shifting
    // the unsigned pattern keeps the sign, so -3 becomes -6. Values outside -16384 to 16383 wrap.
    if constexpr (Architecture<L>::doubled_on_load) {
        for (std::int16_t& v : ft.biases) v = static_cast<std::int16_t>(static_cast<std::uint16_t>(v) << 1);
        for (std::int16_t& v : flat(ft.weights))
            v = static_cast<std::int16_t>(static_cast<std::uint16_t>(v) << 1);
    }
    return static_cast<bool>(in);
}

template <std::uint32_t L>
bool write_transformer(std::ostream& out, const FeatureTransformer<L>& ft) {
    write_u32(out, Architecture<L>::transformer_hash);
    const FeatureTransformer<L>* source = &ft;
    std::unique_ptr<FeatureTransformer<L>> halved;
    // The network is const and may still be in use, so a heap copy is halved instead. The copy is
    // of the whole transformer, which lets source stand for every array written below. A value
    // doubled without wrapping comes back exactly: 3 is held as 6 and written as 3.
    if constexpr (Architecture<L>::doubled_on_load) {
        // The held values are doubled; the file keeps the halves, rounded toward zero.
        halved = std::make_unique<FeatureTransformer<L>>(ft);
        for (std::int16_t& v : halved->biases) v = static_cast<std::int16_t>(v / 2);
        for (std::int16_t& v : flat(halved->weights)) v = static_cast<std::int16_t>(v / 2);
        source = halved.get();
    }
    if (!write_leb128(out, std::span<const std::int16_t>(source->biases))) return false;
    if constexpr (Architecture<L>::has_threats) {
        out.write(reinterpret_cast<const char*>(&source->threat_weights[0][0]),
                  sizeof source->threat_weights);
    }
    if (!write_leb128(out, flat(source->weights))) return false;
    if constexpr (Architecture<L>::has_threats) {
        if (!write_leb128(out, flat(source->threat_psqt_weights), flat(source->psqt_weights))) return false;
    } else {
        if (!write_leb128(out, flat(source->psqt_weights))) return false;
    }
    return static_cast<bool>(out);
}

}  // namespace

template <std::uint32_t L>
bool Network<L>::all_threat_weights_zero() const {
    if constexpr (Architecture<L>::has_threats) {
        // Bytes OR-ed a machine word at a time; the arrays are whole words long.
        auto zero = [](const void* data, std::size_t size) {
            const auto* bytes = static_cast<const unsigned char*>(data);
            std::uint64_t any = 0;
            // Steps by eight bytes, so a size that is not a multiple of eight would read past the
            // end; the static_assert below rules that out. The memcpy avoids reading the array
            // through a pointer of another type.
            for (std::size_t i = 0; i < size; i += 8) {
                std::uint64_t word;
                std::memcpy(&word, bytes + i, 8);
                any |= word;
            }
            return any == 0;
        };
        static_assert(sizeof transformer.threat_weights % 8 == 0 &&
                      sizeof transformer.threat_psqt_weights % 8 == 0);
        // The PSQT weights are scanned only when the threat weights were all zero.
        return zero(transformer.threat_weights, sizeof transformer.threat_weights) &&
               zero(transformer.threat_psqt_weights, sizeof transformer.threat_psqt_weights);
    } else {
        return true;
    }
}

template <std::uint32_t L>
bool Network<L>::read_parameters(std::istream& in, std::string& description) {
    // Cleared first, so every failing return leaves it false, the value that is correct for any
    // parameters.
    threat_weights_zero = false;
    std::uint32_t network_hash = 0;
    // Held locally until the whole stream is accepted, so a failed read leaves the caller's
    // description alone.
    std::string text;
    if (!read_network_header(in, network_hash, text)) return false;
    if (network_hash != Arch::network_hash) return false;
    // From here on the network's own arrays are overwritten as the stream is read. A later failure
    // leaves them partly new, so a caller that must keep the old parameters has to read into
    // another network.
    if (!read_transformer(in, transformer)) return false;
    for (LayerStack<L>& stack : stacks)
        if (!read_layer_stack(in, stack)) return false;
    if (in.peek() != std::istream::traits_type::eof()) return false;  // nothing may follow
    description = std::move(text);
    // Needs the complete transformer, hence after the last check.
    threat_weights_zero = all_threat_weights_zero();
    return true;
}

template <std::uint32_t L>
bool Network<L>::write_parameters(std::ostream& out, std::string_view description) const {
    // Same order as read_parameters. A false return may leave part of the network in the stream,
    // and true does not mean flushed: a caller writing to a file still has to flush and test it.
    if (!write_network_header(out, Arch::network_hash, description)) return false;
    if (!write_transformer(out, transformer)) return false;
    for (const LayerStack<L>& stack : stacks)
        if (!write_layer_stack(out, stack)) return false;
    return true;
}

// These make the definitions above available to other units for both widths.
template bool Network<kBigWidth>::all_threat_weights_zero() const;
template bool Network<kSmallWidth>::all_threat_weights_zero() const;
template bool Network<kBigWidth>::read_parameters(std::istream&, std::string&);
template bool Network<kSmallWidth>::read_parameters(std::istream&, std::string&);
template bool Network<kBigWidth>::write_parameters(std::ostream&, std::string_view) const;
template bool Network<kSmallWidth>::write_parameters(std::ostream&, std::string_view) const;

}  // namespace Kelno::Eval::NNUE
