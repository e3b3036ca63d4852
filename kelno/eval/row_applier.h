// Applies weight rows to one view's accumulation and PSQT values: dst = src + added rows -
// removed rows, in wrapping arithmetic, through the active vector kernels. Rows are gathered
// and applied in batches, so any number of changes fits without a larger list.
#pragma once

#include <cstdint>

#include "kelno/eval/architecture.h"
#include "kelno/eval/simd_kernels.h"

namespace Kelno::Eval::NNUE {

template <typename Row, std::uint32_t L>
class RowApplier {
  public:
    RowApplier(std::int16_t* dst, const std::int16_t* src, std::int32_t* psqt_dst,
               const std::int32_t* psqt_src)
        : kernels_(active_kernels()), dst_(dst), src_(src), psqt_(psqt_dst) {
        for (std::uint32_t b = 0; b < kPsqtBuckets; ++b) psqt_[b] = psqt_src[b];
    }
    ~RowApplier() { finish(); }
    RowApplier(const RowApplier&) = delete;
    RowApplier& operator=(const RowApplier&) = delete;

    void add(const Row* row, const std::int32_t* psqt_row) {
        for (std::uint32_t b = 0; b < kPsqtBuckets; ++b)
            psqt_[b] = static_cast<std::int32_t>(static_cast<std::uint32_t>(psqt_[b]) +
                                                 static_cast<std::uint32_t>(psqt_row[b]));
        add_[add_count_++] = row;
        if (add_count_ == kBatch) flush();
    }
    void sub(const Row* row, const std::int32_t* psqt_row) {
        for (std::uint32_t b = 0; b < kPsqtBuckets; ++b)
            psqt_[b] = static_cast<std::int32_t>(static_cast<std::uint32_t>(psqt_[b]) -
                                                 static_cast<std::uint32_t>(psqt_row[b]));
        sub_[sub_count_++] = row;
        if (sub_count_ == kBatch) flush();
    }
    // Writes dst even when no row was given (then it is a copy of src).
    void finish() {
        if (!finished_) flush();
        finished_ = true;
    }

  private:
    static constexpr std::uint32_t kBatch = 32;

    void flush() {
        if constexpr (sizeof(Row) == 1)
            kernels_.apply_rows_i8(dst_, src_, L, add_, add_count_, sub_, sub_count_);
        else
            kernels_.apply_rows_i16(dst_, src_, L, add_, add_count_, sub_, sub_count_);
        src_ = dst_;
        add_count_ = sub_count_ = 0;
    }

    const SimdKernels& kernels_;
    std::int16_t* dst_;
    const std::int16_t* src_;
    std::int32_t* psqt_;
    const Row* add_[kBatch];
    const Row* sub_[kBatch];
    std::uint32_t add_count_ = 0;
    std::uint32_t sub_count_ = 0;
    bool finished_ = false;
};

}  // namespace Kelno::Eval::NNUE
