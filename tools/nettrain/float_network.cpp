/*
 * Evaluates the network in floating point, computes its gradient, and converts its parameters to
 * and from the integer model section. The parameters lie in one flat vector whose blocks start at
 * the *_at() offsets; gradients and learning-rate factors use the same layout. forward() leaves
 * its intermediate values in a Scratch and backward() reads them, so backward() must follow a
 * forward() with the same position, scratch and parameters. clip_weights() holds the stack weights
 * within what quantise() can store in 8 bits.
 */
#include "tools/nettrain/float_network.h"

#include <algorithm>
#include <cmath>

namespace Kelno::Training {

namespace {

// Times 64 this is 127, the largest weight quantise() stores.
constexpr float kWeight8Limit = 127.0f / 64.0f;                         // affine_1 and affine_2 weights
constexpr float kOutputWeightLimit = 127.0f * 127.0f / 9600.0f;         // affine_3 weights
// An activation of 1 is 127 x 64 = 8128 in integer units. Its square shifted right by 19 is about
// 126 of 127, so the scale is near 0.992 and not 1.
constexpr float kSquareScale = 8128.0f * 8128.0f / 524288.0f / 127.0f;  // (s x s) >> 19, per 127

float clamp01(float x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }

// Rounds halves away from zero and saturates, so the narrowing casts in quantise() cannot wrap.
std::int32_t round_to(float v, std::int32_t lo, std::int32_t hi) {
    const long r = std::lround(v);
    return static_cast<std::int32_t>(std::clamp<long>(r, lo, hi));
}

}  // namespace

FloatNetwork::FloatNetwork(std::uint32_t width, bool threats) : width_(width), threats_(threats) {
    // Without threats the vector ends where a ninth stack would begin, so the threat offsets must
    // not be used then.
    params_.assign(threats ? threat_psqt_at() + std::size_t{NetGen::kThreatFactorRows} * 8 : stack_at(8), 0.0f);
}

void FloatNetwork::initialise(std::uint64_t seed, const std::vector<std::int32_t>& psqt_integers) {
    std::mt19937_64 random(seed);
    auto uniform = [&](float a) { return std::uniform_real_distribution<float>(-a, a)(random); };
    std::fill(params_.begin(), params_.end(), 0.0f);
    // Biases between 0.2 and 0.3 start the accumulators inside the range 0 to 1, where the clamp
    // lets gradients pass.
    for (std::uint32_t j = 0; j < width_; ++j) params_[bias_at() + j] = 0.25f + uniform(0.05f);
    for (std::size_t i = 0; i < std::size_t{NetGen::kSharedRows} * width_; ++i)
        params_[shared_at() + i] = uniform(0.08f);
    // The integers count sixteenths. The shared PSQT rows and any threat factors keep their zeros.
    for (std::size_t i = 0;
         i < psqt_integers.size() && i < std::size_t{NetGen::kModelPieceSquareFeatures} * 8; ++i)
        params_[psqt_at() + i] = psqt_integers[i] / 16.0f;
    for (int s = 0; s < 8; ++s) {
        for (int k = 0; k < 15; ++k)
            for (std::uint32_t i = 0; i < width_; ++i) params_[w1_at(s) + k * width_ + i] = uniform(0.15f);
        // While the output weights are zero, backward() gives affine_2 no gradient, so the output
        // weights have to move first.
        for (int i = 0; i < 32 * 30; ++i) params_[w2_at(s) + i] = uniform(0.3f);
        // Output 15 of affine_1 and the output layer start at zero: the positional value is
        // zero and the network starts as the PSQT weights alone.
    }
}

NetworkValue FloatNetwork::forward(const PositionFeatures& f, Scratch& s) const {
    const std::uint32_t L = width_, H = L / 2;
    const float* p = params_.data();
    const float product = accumulator_scale() * accumulator_scale() / 512.0f / 127.0f;
    float psqt_sum[2] = {0, 0};
    for (int v = 0; v < 2; ++v) {
        float* acc = s.acc.data() + v * std::size_t{L};
        std::copy(p + bias_at(), p + bias_at() + L, acc);
        const PerspectiveFeatures& pf = f.view[v];
        // Runs to count inclusive, so pf.shared must hold one row more than there are pieces. The
        // extra row has no PSQT part, which is why the next loop stops earlier.
        for (int i = 0; i <= pf.count; ++i) {
            const float* row = p + shared_at() + std::size_t{pf.shared[i]} * L;
            for (std::uint32_t j = 0; j < L; ++j) acc[j] += row[j];
        }
        for (int i = 0; i < pf.count; ++i)
            psqt_sum[v] += p[psqt_at() + std::size_t{pf.piece_square[i]} * 8 + f.bucket] +
                           p[psqt_shared_at() + std::size_t{pf.shared[i]} * 8 + f.bucket];
        if (threats_)
            for (int i = 0; i < pf.threat_rows; ++i) {
                // A factor row that several features share is listed once with its number of uses.
                // The sum stays unclipped here, while the generator clips expanded threat weights
                // to 8 bits.
                const float uses = pf.threat_uses[i];
                const float* row = p + threat_rows_at() + std::size_t{pf.threat_row[i]} * L;
                for (std::uint32_t j = 0; j < L; ++j) acc[j] += uses * row[j];
                psqt_sum[v] += uses * p[threat_psqt_at() + std::size_t{pf.threat_row[i]} * 8 + f.bucket];
            }
        // Column j is multiplied by column j + H of the same view, so L accumulator values give H
        // outputs. View 0 fills the first half of t and view 1 the second, which makes the L
        // inputs of affine_1.
        for (std::uint32_t j = 0; j < H; ++j)
            s.t[v * H + j] = clamp01(acc[j]) * clamp01(acc[j + H]) * product;
    }
    const int b = f.bucket;
    for (int k = 0; k < 16; ++k) {
        const float* w = p + w1_at(b) + static_cast<std::size_t>(k) * L;
        float sum = 0;
        for (std::uint32_t i = 0; i < L; ++i) sum += w[i] * s.t[i];
        s.h1[k] = sum + p[b1_at(b) + k];
    }
    for (int k = 0; k < 15; ++k) {
        // The first 15 outputs enter affine_2 twice, squared and clipped, making 30 inputs; a
        // negative output still shows in its square. Output 15 skips affine_2 and is added to the
        // result.
        s.in2[k] = std::min(1.0f, s.h1[k] * s.h1[k] * kSquareScale);
        s.in2[15 + k] = clamp01(s.h1[k]);
    }
    float out3 = p[b3_at(b)];
    for (int k = 0; k < 32; ++k) {
        const float* w = p + w2_at(b) + k * 30;
        float sum = p[b2_at(b) + k];
        for (int i = 0; i < 30; ++i) sum += w[i] * s.in2[i];
        s.h2[k] = sum;
        s.c2[k] = clamp01(sum);
        out3 += p[w3_at(b) + k] * s.c2[k];
    }
    NetworkValue& o = s.out;
    o.positional = 600.0f * (out3 + s.h1[15]);
    o.psqt = (psqt_sum[0] - psqt_sum[1]) / 2.0f;
    // With psqt 128 and positional 0, n0 is 125 and the complexity 128, so nnue is 125 - 125 x 128
    // / 18236, about 124.1. A halfmove clock of 100 then scales the value by about 0.497.
    s.n0 = (125.0f * o.psqt + 131.0f * o.positional) / 128.0f;
    s.complexity = std::fabs(o.psqt - o.positional);
    const float nnue = s.n0 - s.n0 * s.complexity / 18236.0f;
    o.value = nnue * (77871.0f + f.material) / 77871.0f * (1.0f - f.halfmove_clock / 199.0f);
    return o;
}

// Applies the chain rule from the value back to the rows, starting from dvalue, the loss's
// derivative by the value. Results are added to g, which is not cleared here, so calls for several
// positions accumulate.
void FloatNetwork::backward(const PositionFeatures& f, Scratch& s, float dvalue, float* g) const {
    const std::uint32_t L = width_, H = L / 2;
    const float* p = params_.data();
    const int b = f.bucket;
    const float product = accumulator_scale() * accumulator_scale() / 512.0f / 127.0f;
    const NetworkValue& o = s.out;

    // Repeats the factors of the last step of forward(); the two must change together.
    const float dnnue = dvalue * (77871.0f + f.material) / 77871.0f * (1.0f - f.halfmove_clock / 199.0f);
    const float dn0 = dnnue * (1.0f - s.complexity / 18236.0f);
    // Kept apart from dn0 because the complexity depends on psqt and positional with opposite
    // signs.
    const float dc = dnnue * (-s.n0 / 18236.0f);
    // Slope of the absolute difference; a tie, where no derivative exists, counts as +1.
    const float sign = o.psqt >= o.positional ? 1.0f : -1.0f;
    const float dpsqt = 125.0f / 128.0f * dn0 + sign * dc;
    const float dpos = 131.0f / 128.0f * dn0 - sign * dc;

    // PSQT rows: + for the side to move, - for the other side, halved.
    for (int v = 0; v < 2; ++v) {
        const float d = (v == 0 ? 0.5f : -0.5f) * dpsqt;
        const PerspectiveFeatures& pf = f.view[v];
        for (int i = 0; i < pf.count; ++i) {
            g[psqt_at() + std::size_t{pf.piece_square[i]} * 8 + b] += d;
            g[psqt_shared_at() + std::size_t{pf.shared[i]} * 8 + b] += d;
        }
        if (threats_)
            for (int i = 0; i < pf.threat_rows; ++i)
                g[threat_psqt_at() + std::size_t{pf.threat_row[i]} * 8 + b] += d * pf.threat_uses[i];
    }

    const float dout3 = 600.0f * dpos;
    float dh1[16] = {};
    dh1[15] = 600.0f * dpos;
    float din2[30] = {};
    g[b3_at(b)] += dout3;
    for (int k = 0; k < 32; ++k) {
        g[w3_at(b) + k] += dout3 * s.c2[k];
        // The clamp is flat outside 0 to 1, so nothing passes back through it there. The output
        // weight above still learns from a value clamped to 1.
        const float dh2 = s.h2[k] > 0 && s.h2[k] < 1 ? dout3 * p[w3_at(b) + k] : 0.0f;
        if (dh2 == 0) continue;
        g[b2_at(b) + k] += dh2;
        const float* w = p + w2_at(b) + k * 30;
        float* gw = g + w2_at(b) + k * 30;
        for (int i = 0; i < 30; ++i) {
            gw[i] += dh2 * s.in2[i];
            din2[i] += dh2 * w[i];
        }
    }
    for (int k = 0; k < 15; ++k) {
        const float h = s.h1[k];
        // The square is cut at 1, near |h| = 1.004. Below that its slope is 2 x scale x h, so h =
        // 0.5 passes on about 0.992 of din2. A negative h gets a gradient here but none through
        // the clipped copy.
        if (h * h * kSquareScale < 1.0f) dh1[k] += din2[k] * 2.0f * kSquareScale * h;
        if (h > 0 && h < 1) dh1[k] += din2[15 + k];
    }
    // The loop below adds to dt, so values left from an earlier call must go first.
    std::fill(s.dt.begin(), s.dt.end(), 0.0f);
    for (int k = 0; k < 16; ++k) {
        const float d = dh1[k];
        if (d == 0) continue;
        g[b1_at(b) + k] += d;
        const float* w = p + w1_at(b) + static_cast<std::size_t>(k) * L;
        float* gw = g + w1_at(b) + static_cast<std::size_t>(k) * L;
        for (std::uint32_t i = 0; i < L; ++i) {
            gw[i] += d * s.t[i];
            s.dt[i] += d * w[i];
        }
    }
    for (int v = 0; v < 2; ++v) {
        const float* acc = s.acc.data() + v * std::size_t{L};
        float* dacc = s.dacc.data() + v * std::size_t{L};
        for (std::uint32_t j = 0; j < H; ++j) {
            const float a = acc[j], c = acc[j + H];
            const float d = s.dt[v * H + j] * product;
            // Product rule: one half's gradient is scaled by the other half's clamped value. With
            // d = 0.2, a = 0.5 and c = 1.5, the first half gets 0.2 and the second 0, because c
            // lies past the clamp.
            dacc[j] = a > 0 && a < 1 ? d * clamp01(c) : 0.0f;
            dacc[j + H] = c > 0 && c < 1 ? d * clamp01(a) : 0.0f;
        }
        float* gb = g + bias_at();
        // Both views use the same biases and rows, so their contributions add up.
        for (std::uint32_t j = 0; j < L; ++j) gb[j] += dacc[j];
        const PerspectiveFeatures& pf = f.view[v];
        // The bound must equal that of forward(), or the extra row would get no gradient.
        for (int i = 0; i <= pf.count; ++i) {
            float* row = g + shared_at() + std::size_t{pf.shared[i]} * L;
            for (std::uint32_t j = 0; j < L; ++j) row[j] += dacc[j];
        }
        if (threats_)
            for (int i = 0; i < pf.threat_rows; ++i) {
                const float uses = pf.threat_uses[i];
                float* row = g + threat_rows_at() + std::size_t{pf.threat_row[i]} * L;
                for (std::uint32_t j = 0; j < L; ++j) row[j] += uses * dacc[j];
            }
    }
}

std::vector<float> FloatNetwork::learning_rate_factors(float threat_rate) const {
    std::vector<float> r(params_.size(), 1.0f);
    // PSQT weights reach the value without the factor 600 of the positional part, so they need
    // larger steps for a like effect.
    std::fill(r.begin() + static_cast<std::ptrdiff_t>(psqt_at()),
              r.begin() + static_cast<std::ptrdiff_t>(stack_at(0)), 200.0f);
    if (threats_) {
        std::fill(r.begin() + static_cast<std::ptrdiff_t>(threat_rows_at()),
                  r.begin() + static_cast<std::ptrdiff_t>(threat_psqt_at()), threat_rate);
        // A threat_rate of 0.5 gives the threat rows 0.5 and their PSQT weights 100.
        std::fill(r.begin() + static_cast<std::ptrdiff_t>(threat_psqt_at()), r.end(), 200.0f * threat_rate);
    }
    return r;
}

void FloatNetwork::clip_weights() {
    for (int s = 0; s < 8; ++s) {
        // Relies on the biases following directly after their weights in a stack: the range covers
        // the weights and leaves the biases unclipped.
        for (std::size_t i = w1_at(s); i < b1_at(s); ++i)
            params_[i] = std::clamp(params_[i], -kWeight8Limit, kWeight8Limit);
        for (std::size_t i = w2_at(s); i < b2_at(s); ++i)
            params_[i] = std::clamp(params_[i], -kWeight8Limit, kWeight8Limit);
        for (std::size_t i = w3_at(s); i < b3_at(s); ++i)
            params_[i] = std::clamp(params_[i], -kOutputWeightLimit, kOutputWeightLimit);
    }
}

NetGen::ModelSection FloatNetwork::quantise() const {
    NetGen::ModelSection m = NetGen::ModelSection::zero(width_);
    const float* p = params_.data();
    const float q = stored_scale();
    for (std::uint32_t j = 0; j < width_; ++j)
        m.biases[j] = static_cast<std::int16_t>(round_to(p[bias_at() + j] * q, -32768, 32767));
    // The limits hold for a shared row on its own. Its sum with a king row can still leave 16
    // bits, which write_network() reports as an error.
    for (std::size_t i = 0; i < m.shared.size(); ++i)
        m.shared[i] = static_cast<std::int16_t>(round_to(p[shared_at() + i] * q, -32768, 32767));
    for (std::size_t i = 0; i < m.psqt.size(); ++i) {
        const std::size_t feature = i / 8, bucket = i % 8;
        // The section has no place for the PSQT rows that the king buckets share, so they are
        // folded into the features here. 0.75 + 0.5 is stored as 16 x 1.25 = 20.
        const float v = p[psqt_at() + i] + p[psqt_shared_at() + (feature % 704) * 8 + bucket];
        m.psqt[i] = round_to(16.0f * v, -(1 << 30), 1 << 30);
    }
    for (int s = 0; s < 8; ++s) {
        NetGen::ModelStack& st = m.stacks[s];
        for (int k = 0; k < 16; ++k) {
            // The scale is that of the inputs, 127, times that of the weights, 64, so that the
            // bias fits the integer sum it joins.
            st.b1[k] = round_to(p[b1_at(s) + k] * 8128.0f, -(1 << 30), 1 << 30);
            for (std::uint32_t i = 0; i < width_; ++i)
                st.w1[k * width_ + i] =
                    static_cast<std::int8_t>(round_to(p[w1_at(s) + k * width_ + i] * 64.0f, -127, 127));
        }
        for (int k = 0; k < 32; ++k) {
            st.b2[k] = round_to(p[b2_at(s) + k] * 8128.0f, -(1 << 30), 1 << 30);
            // Rows are 32 wide in the section but have 30 inputs here; columns 30 and 31 keep the
            // zeros of ModelSection::zero().
            for (int i = 0; i < 30; ++i)
                st.w2[k * 32 + i] =
                    static_cast<std::int8_t>(round_to(p[w2_at(s) + k * 30 + i] * 64.0f, -127, 127));
            st.w3[k] = static_cast<std::int8_t>(round_to(p[w3_at(s) + k] * 9600.0f / 127.0f, -127, 127));
        }
        st.b3 = round_to(p[b3_at(s)] * 9600.0f, -(1 << 30), 1 << 30);
    }
    if (threats_) {
        // Must come first, since the loops below take their bounds from the vectors it sizes.
        m.add_zero_threats();
        for (std::size_t i = 0; i < m.threat_rows.size(); ++i)
            m.threat_rows[i] = static_cast<std::int16_t>(round_to(p[threat_rows_at() + i] * q, -32768, 32767));
        for (std::size_t i = 0; i < m.threat_psqt.size(); ++i)
            m.threat_psqt[i] = round_to(16.0f * p[threat_psqt_at() + i], -(1 << 30), 1 << 30);
    }
    return m;
}

bool FloatNetwork::load_section(const NetGen::ModelSection& m) {
    // The shapes are checked before anything is written, so a refusal leaves the parameters as
    // they were.
    if (m.width != width_ || m.biases.size() != width_ ||
        m.shared.size() != std::size_t{NetGen::kSharedRows} * width_ ||
        m.psqt.size() != std::size_t{NetGen::kModelPieceSquareFeatures} * 8)
        return false;
    for (const NetGen::ModelStack& st : m.stacks)
        if (st.w1.size() != 16 * std::size_t{width_}) return false;
    // Threat factors are refused by a network without threats. The reverse is accepted, and the
    // threat parameters are then zero.
    if (m.has_threats() && (!threats_ || m.threat_rows.size() != std::size_t{NetGen::kThreatFactorRows} * width_ ||
                            m.threat_psqt.size() != std::size_t{NetGen::kThreatFactorRows} * 8))
        return false;
    // Also clears the shared PSQT rows, whose part is already inside m.psqt; old values left there
    // would be counted on top.
    std::fill(params_.begin(), params_.end(), 0.0f);
    float* p = params_.data();
    const float q = stored_scale();
    for (std::uint32_t j = 0; j < width_; ++j) p[bias_at() + j] = m.biases[j] / q;
    for (std::size_t i = 0; i < m.shared.size(); ++i) p[shared_at() + i] = m.shared[i] / q;
    for (std::size_t i = 0; i < m.psqt.size(); ++i) p[psqt_at() + i] = m.psqt[i] / 16.0f;
    for (int s = 0; s < 8; ++s) {
        const NetGen::ModelStack& st = m.stacks[s];
        for (int k = 0; k < 16; ++k) {
            p[b1_at(s) + k] = st.b1[k] / 8128.0f;
            for (std::uint32_t i = 0; i < width_; ++i) p[w1_at(s) + k * width_ + i] = st.w1[k * width_ + i] / 64.0f;
        }
        for (int k = 0; k < 32; ++k) {
            p[b2_at(s) + k] = st.b2[k] / 8128.0f;
            // The strides differ as in quantise(), and columns 30 and 31 of the section are not
            // read.
            for (int i = 0; i < 30; ++i) p[w2_at(s) + k * 30 + i] = st.w2[k * 32 + i] / 64.0f;
            p[w3_at(s) + k] = st.w3[k] * 127.0f / 9600.0f;
        }
        p[b3_at(s)] = st.b3 / 9600.0f;
    }
    if (m.has_threats()) {
        for (std::size_t i = 0; i < m.threat_rows.size(); ++i) p[threat_rows_at() + i] = m.threat_rows[i] / q;
        for (std::size_t i = 0; i < m.threat_psqt.size(); ++i) p[threat_psqt_at() + i] = m.threat_psqt[i] / 16.0f;
    }
    return true;
}

}  // namespace Kelno::Training
