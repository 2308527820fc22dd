// Cross-attention over one encoder window: the keys and values every decoder
// layer computes once from the encoder output, kept in the layout a decoding
// step reads fastest, and the attention of decoder rows over them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mvw {

struct Model;
class ThreadPool;

// The keys and values of every decoder layer for one window, shared by all
// sequences decoded on it. Each head's keys sit eight to a group with their
// elements interleaved ([group][element][key]), so one register holds an
// element of eight keys; each head's values sit row after row
// ([position][channel]). A head's keys and values are contiguous, so a step
// streams through them in order.
class CrossCache {
public:
    CrossCache() = default;
    CrossCache(CrossCache&&) = default;
    CrossCache& operator=(CrossCache&&) = default;
    CrossCache(const CrossCache&) = delete;  // it may live in memory it does not own
    CrossCache& operator=(const CrossCache&) = delete;

    int64_t n_ctx() const { return n_ctx_; }

    // out[i] = attention of row i of q ([n][state], pre-scaled) over the
    // window in decoder layer `layer`, every head; each row's sums are those
    // of a plain product of its own, in the reference engine's order.
    void attend(size_t layer, const float* q, int64_t n, float* out, ThreadPool& pool) const;

private:
    friend void compute_cross_cache(const Model&, const float*, ThreadPool&, std::vector<float>&, CrossCache&);
    friend CrossCache compute_cross_cache(const Model&, const std::vector<float>&, ThreadPool&);

    // Where a head's keys and values live; the cache writes them only while it is made.
    float* keys(size_t layer, int64_t head) const;
    float* values(size_t layer, int64_t head) const;

    int64_t n_ctx_ = 0, n_head_ = 0, head_dim_ = 0, key_groups_ = 0;
    size_t head_keys_ = 0, head_values_ = 0;  // floats of one head
    float* cells_ = nullptr;
    std::vector<float> own_;
};

// Rows of values: row j < split at first + j * ld, any other below `end` at
// rest + (j - split) * ld, and from `end` on rows of zeros (masked cells, whose
// weights are zero: they keep their place in the order of the sums without
// being read). A sequence that shares a prompt reads the prompt's rows where
// the sequence that decoded the prompt keeps them, and its own after them.
struct ValueRows {
    // The widest row of zeros; wider rows are never cut short by `end`.
    static constexpr int64_t kZeroWidth = 256;

    const float* first = nullptr;
    const float* rest = nullptr;
    int64_t split = 0;
    int64_t ld = 0;
    int64_t end = INT64_MAX;
    int64_t channel = 0;  // of the first value each row gives

    static ValueRows of(const float* v, int64_t ld) { return {v, v, 0, ld}; }
    const float* row(int64_t j) const {
        if (j >= end) return zeros();
        return (j < split ? first + j * ld : rest + (j - split) * ld) + channel;
    }
    // The same rows from channel c on.
    ValueRows from_channel(int64_t c) const {
        ValueRows v = *this;
        v.channel += c;
        return v;
    }

private:
    static const float* zeros();
};

// out[c] = sum_j p[j] * v[j][c] for j < n and c < n_out: attention weights
// applied to the rows of values, each channel's sum in the reference
// engine's order for a product of length n.
void weighted_values(const float* p, int64_t n, const ValueRows& v, int64_t n_out, float* out);
// The same for `rows` rows of weights (row r at p + r * ldp, its result at
// out + r * ldo), each with exactly the sums it gets alone; the values are
// read once for several rows.
void weighted_values_rows(const float* p, int64_t ldp, int64_t rows, int64_t n, const ValueRows& v, int64_t n_out,
                          float* out, int64_t ldo);

// Fills `cross` for the encoder output [n_audio_ctx][state]. Its keys and
// values are made in `memory` (grown when too small), which may be the
// encoder's scratch: the cache stays valid until that memory is written or
// grown again.
void compute_cross_cache(const Model& model, const float* encoder_out, ThreadPool& pool, std::vector<float>& memory,
                         CrossCache& cross);
// A cache in memory of its own.
CrossCache compute_cross_cache(const Model& model, const std::vector<float>& encoder_out, ThreadPool& pool);

}  // namespace mvw
