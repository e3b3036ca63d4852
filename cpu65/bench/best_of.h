// The machine the benchmark runs on is shared with other work, so every figure is the
// best of several timed rounds: the rate reached when the core has the processor to itself.
#pragma once

namespace cpu65::bench {

template <class Round>
double best_of(int rounds, Round round) {
    double best = 0;
    for (int i = 0; i < rounds; ++i) {
        const double rate = round();
        if (rate > best) best = rate;
    }
    return best;
}

}  // namespace cpu65::bench
