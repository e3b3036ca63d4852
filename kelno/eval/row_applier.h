// Applies weight rows to one view's accumulation and PSQT values: dst = src + added rows -
// removed rows, in wrapping arithmetic, through the active vector kernels. Rows are gathered
// and applied in batches, so any number of changes fits without a larger list.
//
// The weights are far larger than the caches, so nearly every row is a miss. Each row's first
// lines and its PSQT row are prefetched when the row is gathered; the kernel runs once the
// batch is complete, and the PSQT rows (eight values, 32 bytes: one vector each) are added
// after it, when their loads have had the kernel's time to arrive.
#pragma once

#include <cstdint>
#include <cstring>

#include "kelno/eval/architecture.h"
#include "kelno/eval/simd_kernels.h"

namespace Kelno::Eval::NNUE {

// The eight PSQT buckets as one value of wrapping 32-bit lanes.
using PsqtVector = std::uint32_t __attribute__((vector_size(4 * kPsqtBuckets)));

// Passed by reference only: a by-value 32-byte vector would change the calling convention
// between translation units built with and without 256-bit registers.
inline void load_psqt(PsqtVector& v, const std::int32_t* p) { std::memcpy(&v, p, sizeof v); }

template <typename Row, std::uint32_t L>
class RowApplier {
  public:
    RowApplier(std::int16_t* dst, const std::int16_t* src, std::int32_t* psqt_dst,
               const std::int32_t* psqt_src)
        : kernels_(active_kernels()), dst_(dst), src_(src), psqt_dst_(psqt_dst) {
        load_psqt(psqt_, psqt_src);
    }
    ~RowApplier() { finish(); }
    RowApplier(const RowApplier&) = delete;
    RowApplier& operator=(const RowApplier&) = delete;

    void add(const Row* row, const std::int32_t* psqt_row) {
        prefetch(row, psqt_row);
        add_[add_count_] = row;
        add_psqt_[add_count_++] = psqt_row;
        if (add_count_ == kBatch) flush();
    }
    void sub(const Row* row, const std::int32_t* psqt_row) {
        prefetch(row, psqt_row);
        sub_[sub_count_] = row;
        sub_psqt_[sub_count_++] = psqt_row;
        if (sub_count_ == kBatch) flush();
    }
    // Writes dst even when no row was given (then it is a copy of src).
    void finish() {
        if (finished_) return;
        flush();
        std::memcpy(psqt_dst_, &psqt_, sizeof psqt_);
        finished_ = true;
    }

  private:
    static constexpr std::uint32_t kBatch = 32;
    static constexpr std::uint32_t kPrefetchedBytes = 512;  // the lines of the first column chunks

    static void prefetch(const Row* row, const std::int32_t* psqt_row) {
        for (std::uint32_t b = 0; b < kPrefetchedBytes && b < L * sizeof(Row); b += 64)
            __builtin_prefetch(reinterpret_cast<const char*>(row) + b);
        __builtin_prefetch(psqt_row);
    }

    void flush() {
        if constexpr (sizeof(Row) == 1)
            kernels_.apply_rows_i8(dst_, src_, L, add_, add_count_, sub_, sub_count_);
        else
            kernels_.apply_rows_i16(dst_, src_, L, add_, add_count_, sub_, sub_count_);
        PsqtVector row;
        for (std::uint32_t r = 0; r < add_count_; ++r) {
            load_psqt(row, add_psqt_[r]);
            psqt_ += row;
        }
        for (std::uint32_t r = 0; r < sub_count_; ++r) {
            load_psqt(row, sub_psqt_[r]);
            psqt_ -= row;
        }
        src_ = dst_;
        add_count_ = sub_count_ = 0;
    }

    const SimdKernels& kernels_;
    std::int16_t* dst_;
    const std::int16_t* src_;
    std::int32_t* psqt_dst_;
    PsqtVector psqt_;
    const Row* add_[kBatch];
    const Row* sub_[kBatch];
    const std::int32_t* add_psqt_[kBatch];
    const std::int32_t* sub_psqt_[kBatch];
    std::uint32_t add_count_ = 0;
    std::uint32_t sub_count_ = 0;
    bool finished_ = false;
};

}  // namespace Kelno::Eval::NNUE
