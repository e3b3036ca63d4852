/*
 * Builds networks in memory with zero or seeded random parameters and turns a network into a byte
 * string. The random maker starts from the zero one and fills every array from a single generator,
 * so the order of its loops is part of what a seed means: moving one changes all values drawn
 * after it. The templates are defined here and instantiated at the end for the two network widths;
 * another width would not link.
 */
#include "kelno/eval/tests/random_network.h"

#include <cstring>
#include <sstream>

namespace Kelno::Eval::NNUE::Testing {

template <std::uint32_t L>
std::unique_ptr<Network<L>> make_zero_network() {
    NetworkFileInfo info = NetworkFileInfo::with_default_name(Architecture<L>::default_name);
    auto network = std::make_unique<Network<L>>(info, Architecture<L>::builtin_kind);
    // Clearing raw bytes is sound only while these members are plain data; one that owned memory
    // or had virtual functions would be broken by it.
    std::memset(static_cast<void*>(&network->transformer), 0, sizeof network->transformer);
    std::memset(static_cast<void*>(&network->stacks), 0, sizeof network->stacks);
    return network;
}

template <std::uint32_t L>
std::unique_ptr<Network<L>> make_random_network(std::uint64_t seed) {
    auto network = make_zero_network<L>();
    Random random(seed);
    // Doubling makes every bias and weight even: a weight drawn from -24 to 24 ends up in -48 to
    // 48. The PSQT weights below are not scaled.
    const int scale = Architecture<L>::doubled_on_load ? 2 : 1;
    auto& ft = network->transformer;
    for (auto& v : ft.biases) v = static_cast<std::int16_t>(scale * random.range(-40, 160));
    for (auto& row : ft.weights)
        for (auto& v : row) v = static_cast<std::int16_t>(scale * random.range(-24, 24));
    for (auto& row : ft.psqt_weights)
        for (auto& v : row) v = random.range(-6000, 6000);
    if constexpr (Architecture<L>::has_threats) {
        // Eight bytes per draw: the threat array is the bulk of the big network.
        std::int8_t* bytes = &ft.threat_weights[0][0];
        // Each pass writes eight bytes, so the array's size must be a multiple of 8 or the last
        // pass would run past its end.
        for (std::size_t i = 0; i < sizeof ft.threat_weights; i += 8) {
            std::uint64_t r = random.next();
            // The low five bits of each byte give 0 to 31, and subtracting 16 makes that -16 to
            // 15. The shift in the loop header then brings up the next byte.
            for (int b = 0; b < 8; ++b, r >>= 8)
                bytes[i + b] = static_cast<std::int8_t>(static_cast<int>(r & 0x1F) - 16);
        }
        for (auto& row : ft.threat_psqt_weights)
            for (auto& v : row) v = random.range(-3000, 3000);
    }
    for (auto& stack : network->stacks) {
        for (auto& v : stack.affine_1_biases) v = random.range(-3000, 3000);
        // Layer weights cover the whole signed byte range, -128 included.
        for (auto& v : stack.affine_1_weights) v = static_cast<std::int8_t>(random.range(-128, 127));
        for (auto& v : stack.affine_2_biases) v = random.range(-3000, 3000);
        for (auto& v : stack.affine_2_weights) v = static_cast<std::int8_t>(random.range(-128, 127));
        stack.affine_3_bias[0] = random.range(-5000, 5000);
        for (auto& v : stack.affine_3_weights) v = static_cast<std::int8_t>(random.range(-128, 127));
    }
    return network;
}

template <std::uint32_t L>
std::string network_bytes(const Network<L>& network, const std::string& description) {
    std::ostringstream out(std::ios::binary);
    // A failed write gives an empty string, not a partly written network.
    if (!network.write_parameters(out, description)) return {};
    // Calling str() on the moved stream lets C++20 hand over the buffer instead of copying it.
    return std::move(out).str();
}

template std::unique_ptr<Network<kBigWidth>> make_zero_network<kBigWidth>();
template std::unique_ptr<Network<kSmallWidth>> make_zero_network<kSmallWidth>();
template std::unique_ptr<Network<kBigWidth>> make_random_network<kBigWidth>(std::uint64_t);
template std::unique_ptr<Network<kSmallWidth>> make_random_network<kSmallWidth>(std::uint64_t);
template std::string network_bytes<kBigWidth>(const Network<kBigWidth>&, const std::string&);
template std::string network_bytes<kSmallWidth>(const Network<kSmallWidth>&, const std::string&);

}  // namespace Kelno::Eval::NNUE::Testing
