// The trainer's network: the same arithmetic as the engine's integer network, in floating
// point, with the feature transformer factorised into rows shared by every king bucket. Each
// float scale matches an integer scale of the network file, so quantising is rounding:
//   transformer values x 255 (big; the small network stores x 127 and holds them doubled),
//   transformed features x 127, affine_1 and affine_2 weights x 64 and outputs x 8128,
//   affine_3 weights x 9600 / 127 and output x 9600, PSQT weights x 16.
// The network's value is positional = 600 x (affine_3 output + affine_1 output 15) and
// psqt = (PSQT sum of the side to move - PSQT sum of the other side) / 2, in internal units.
// With threat factors (big network only), each active threat feature adds its three factor
// rows to the perspective's accumulation before the clipped activation, and their PSQT rows to
// its PSQT sum, as the engine adds its threat accumulator to the piece-square one; the factor
// rows are on the transformer's scale (x 255) and the PSQT rows on the PSQT scale (x 16).
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "tools/netgen/model_file.h"
#include "tools/nettrain/position_features.h"

namespace Kelno::Training {

struct NetworkValue {
    float positional = 0;
    float psqt = 0;
    float value = 0;  // the static evaluation's blend of the two, before the search's optimism
};

class FloatNetwork {
  public:
    explicit FloatNetwork(std::uint32_t width, bool threats = false);

    std::uint32_t width() const { return width_; }
    bool threats() const { return threats_; }
    std::size_t size() const { return params_.size(); }
    float* data() { return params_.data(); }
    const float* data() const { return params_.data(); }

    // Random transformer and layer weights; the positional output starts at exactly zero and
    // the PSQT weights at the given values (the material model's integers, scale 16).
    void initialise(std::uint64_t seed, const std::vector<std::int32_t>& psqt_integers);

    // Scratch for one evaluation and its backward pass; one per thread.
    struct Scratch {
        explicit Scratch(std::uint32_t width)
            : acc(2 * std::size_t{width}), t(width), dt(width), dacc(2 * std::size_t{width}) {}
        std::vector<float> acc, t, dt, dacc;
        float h1[16], in2[30], h2[32], c2[32];
        NetworkValue out;
        float n0 = 0, complexity = 0;
    };

    NetworkValue forward(const PositionFeatures& f, Scratch& s) const;
    // Adds the gradient of the value, scaled by dvalue, to grad (same layout as the parameters);
    // forward must have run on the same scratch.
    void backward(const PositionFeatures& f, Scratch& s, float dvalue, float* grad) const;

    // The learning-rate factor of each parameter: the PSQT weights are in internal units; the
    // threat factors take `threat_rate` times the factor of their kind.
    std::vector<float> learning_rate_factors(float threat_rate = 1.0f) const;
    // Keeps the layer weights within what their 8-bit integers can hold.
    void clip_weights();

    NetGen::ModelSection quantise() const;
    // Sets every parameter from a quantised section of this width (the inverse of quantise:
    // quantising again gives the same section). The PSQT weights go to the per-bucket part,
    // the shared part starts at zero. Returns false for a section of another width, and for a
    // section with threat factors when this network has none (one without them leaves this
    // network's threat factors at zero).
    bool load_section(const NetGen::ModelSection& section);

    // Parameter regions.
    std::size_t bias_at() const { return 0; }
    std::size_t shared_at() const { return width_; }
    std::size_t psqt_at() const { return shared_at() + std::size_t{NetGen::kSharedRows} * width_; }
    std::size_t psqt_shared_at() const {
        return psqt_at() + std::size_t{NetGen::kModelPieceSquareFeatures} * 8;
    }
    std::size_t stack_at(int s) const { return psqt_shared_at() + 704 * 8 + s * stack_size(); }
    std::size_t stack_size() const { return 16 * std::size_t{width_} + 16 + 32 * 30 + 32 + 32 + 1; }
    // Within a stack: w1 [16][width], b1 [16], w2 [32][30], b2 [32], w3 [32], b3.
    std::size_t w1_at(int s) const { return stack_at(s); }
    std::size_t b1_at(int s) const { return w1_at(s) + 16 * std::size_t{width_}; }
    std::size_t w2_at(int s) const { return b1_at(s) + 16; }
    std::size_t b2_at(int s) const { return w2_at(s) + 32 * 30; }
    std::size_t w3_at(int s) const { return b2_at(s) + 32; }
    std::size_t b3_at(int s) const { return w3_at(s) + 32; }
    // Threat factors after the stacks: rows [1680][width], then PSQT rows [1680][8].
    std::size_t threat_rows_at() const { return stack_at(8); }
    std::size_t threat_psqt_at() const {
        return threat_rows_at() + std::size_t{NetGen::kThreatFactorRows} * width_;
    }

    // Transformer scale of the accumulator (the clamp bound) and of the stored values.
    float accumulator_scale() const { return width_ == 1024 ? 255.0f : 254.0f; }
    float stored_scale() const { return width_ == 1024 ? 255.0f : 127.0f; }

  private:
    std::uint32_t width_;
    bool threats_;
    std::vector<float> params_;
};

}  // namespace Kelno::Training
