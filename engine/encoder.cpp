#include "encoder.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "layer_ops.h"
#include "mel.h"
#include "model_file.h"
#include "quant_kernels.h"
#include "thread_pool.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace mvw {

namespace {

#if defined(__x86_64__)
// Eight at a time: the hardware's conversion rounds to nearest even, as
// f32_to_f16 does. Returns how many were done.
__attribute__((target("avx2,f16c"))) int64_t round_to_f16_avx2(const float* src, float* dst, int64_t n) {
    int64_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(dst + i,
                         _mm256_cvtph_ps(_mm256_cvtps_ph(_mm256_loadu_ps(src + i), _MM_FROUND_TO_NEAREST_INT)));
    return i;
}
#endif

// dst[i] = round_to_f16(src[i]) for i < n; dst may be src.
void round_all_to_f16(const float* src, float* dst, int64_t n) {
    int64_t done = 0;
#if defined(__x86_64__)
    if (simd_kernels_active()) done = round_to_f16_avx2(src, dst, n);
#endif
    for (int64_t i = done; i < n; ++i) dst[i] = round_to_f16(src[i]);
}

// The kernel of a convolution with its weights rounded to f16, as the
// reference engine multiplies them, as column panels: b[i * 3 + tap][c_out].
void prepare_kernel(const Conv& conv, int64_t k, ColumnPanels& kernel) {
    if (kernel.k == k && kernel.n == conv.w.rows) return;
    std::vector<float> rows(static_cast<size_t>(conv.w.rows * k));
    for (int64_t o = 0; o < conv.w.rows; ++o) dequantize_row(conv.w.type, conv.w.row(o), rows.data() + o * k, k);
    for (float& v : rows) v = round_to_f16(v);
    kernel.pack_columns(rows.data(), k, k, conv.w.rows);
}

int64_t conv_frames(int64_t t_in, int stride) { return (t_in + 2 - 3) / stride + 1; }

// Kernel-3, padding-1 convolution as im2col and a product, with both operands
// rounded to f16 as the reference engine does (the input already rounded by
// the caller). `in` is read as in(channel, t) through `at`; the columns go to
// `cols`, the result [t_out][c_out] to `out`, with bias, then GELU.
template <typename In>
void conv3(const Conv& conv, const ColumnPanels& kernel, int64_t c_in, int64_t t_in, int stride, const In& at,
           float* cols, float* out, ThreadPool& pool) {
    const int64_t t_out = conv_frames(t_in, stride);
    const int64_t k = c_in * 3;
    pool.run(t_out, [&](int64_t t) {
        float* row = cols + t * k;
        for (int64_t i = 0; i < c_in; ++i) {
            for (int tap = 0; tap < 3; ++tap) {
                const int64_t src = stride * t + tap - 1;
                row[i * 3 + tap] = (src >= 0 && src < t_in) ? at(i, src) : 0.0f;
            }
        }
    });
    lane_gemm(t_out, cols, k, kernel, out, conv.w.rows, pool, Operands::F16);
    add_rows(out, t_out, conv.w.rows, conv.b.data());
    gelu_inplace(out, t_out * conv.w.rows);
}

// Where the stages keep their values inside the scratch memory. `work` holds
// the first convolution's output, then each block's queries, keys, values
// and merged heads, then its MLP hidden layer; `wide` holds a convolution's
// columns.
struct Scratch {
    float *work, *wide, *x, *cur, *delta;
};

Scratch carve_scratch(const Hparams& hp, std::vector<float>& memory) {
    const int64_t s = hp.n_audio_state, t = hp.n_audio_ctx;
    const int64_t t1 = conv_frames(kWindowFrames, 1), t2 = conv_frames(t1, 2);
    const int64_t sizes[] = {
        std::max(t1 * s, 4 * t * s),                                        // work (the MLP is 4 * s wide)
        std::max(t1 * hp.n_mels * 3, t2 * s * 3),                           // wide
        std::max(std::max(t, t2) * s, int64_t{hp.n_mels} * kWindowFrames),  // x (first the rounded mel)
        t * s,                                                              // cur
        t * s,                                                              // delta
    };
    int64_t total = 0;
    for (int64_t n : sizes) total += n;
    float* p = at_least(memory, static_cast<size_t>(total));
    float* at[5];
    for (int i = 0; i < 5; ++i) {
        at[i] = p;
        p += sizes[i];
    }
    return {at[0], at[1], at[2], at[3], at[4]};
}

// Queries of one head attend in blocks of rows: a block's scores, their
// softmax and the weighted values stay in the cache of the thread that takes
// the block, while the head's keys and values are shared by every block.
constexpr int64_t kAttentionRows = 36;  // whole micro-tiles of four and of six rows

void self_attention(const Attention& a, int64_t n_head, const float* cur, int64_t t, int64_t s, float* out,
                    const Scratch& b, EncoderBuffers& panels, ThreadPool& pool) {
    const int64_t dh = s / n_head;
    const int64_t cells = t * s;
    float* q = b.work;
    float* k = q + cells;
    float* v = k + cells;
    float* merged = v + cells;
    matmul(a.q.w, cur, t, q, a.q.b.data(), pool);
    matmul(a.k.w, cur, t, k, nullptr, pool);
    matmul(a.v.w, cur, t, v, a.v.b.data(), pool);
    panels.keys.resize(static_cast<size_t>(n_head));
    panels.values.resize(static_cast<size_t>(n_head));
    pool.run(2 * n_head, [&](int64_t i) {
        const int64_t h = i / 2;
        if (i % 2 == 0)
            panels.keys[static_cast<size_t>(h)].pack_columns(k + h * dh, s, dh, t);
        else
            panels.values[static_cast<size_t>(h)].pack_rows(v + h * dh, s, t, dh);
    });
    const float scale = 1.0f / std::sqrt(static_cast<float>(dh));
    const int64_t blocks = (t + kAttentionRows - 1) / kAttentionRows;
    pool.run(n_head * blocks, [&](int64_t task) {
        const int64_t h = task / blocks, r0 = (task % blocks) * kAttentionRows;
        const int64_t rows = std::min(kAttentionRows, t - r0);
        const ColumnPanels& keys = panels.keys[static_cast<size_t>(h)];
        const ColumnPanels& values = panels.values[static_cast<size_t>(h)];
        thread_local std::vector<float> scores_memory;
        float* scores = at_least(scores_memory, static_cast<size_t>(kAttentionRows * t));
        lane_gemm_serial(rows, q + r0 * s + h * dh, s, keys, 0, keys.panels(), scores, t, Operands::F32);
        softmax_rows(scores, rows, t, scale);
        lane_gemm_serial(rows, scores, t, values, 0, values.panels(), merged + r0 * s + h * dh, s, Operands::F32);
    });
    matmul(a.out.w, merged, t, out, a.out.b.data(), pool);
}

void encoder_block(const EncoderBlock& blk, int64_t n_head, int64_t t, int64_t s, const Scratch& b,
                   EncoderBuffers& panels, ThreadPool& pool) {
    const size_t cells = static_cast<size_t>(t * s);
    float* x = b.x;
    float* cur = b.cur;
    float* delta = b.delta;
    layer_norm(x, t, s, blk.attn_ln.w, blk.attn_ln.b, cur);
    self_attention(blk.attn, n_head, cur, t, s, delta, b, panels, pool);
    for (size_t i = 0; i < cells; ++i) x[i] += delta[i];

    layer_norm(x, t, s, blk.mlp_ln.w, blk.mlp_ln.b, cur);
    float* hidden = b.work;
    matmul(blk.mlp0.w, cur, t, hidden, blk.mlp0.b.data(), pool);
    gelu_inplace(hidden, t * blk.mlp0.w.rows);
    matmul(blk.mlp2.w, hidden, t, delta, blk.mlp2.b.data(), pool);
    for (size_t i = 0; i < cells; ++i) x[i] += delta[i];
}

}  // namespace

const std::vector<float>& encode_window(const Model& model, const std::vector<float>& mel, ThreadPool& pool,
                                        EncoderBuffers& b, const EncoderProgress& progress) {
    const auto& hp = model.hp;
    const int64_t s = hp.n_audio_state, t = hp.n_audio_ctx;
    prepare_kernel(model.conv1, hp.n_mels * 3, b.kernel1);
    prepare_kernel(model.conv2, s * 3, b.kernel2);
    const Scratch scratch = carve_scratch(hp, b.scratch);
    float* mel16 = scratch.x;  // free until the second convolution writes there
    round_all_to_f16(mel.data(), mel16, hp.n_mels * kWindowFrames);
    conv3(
        model.conv1, b.kernel1, hp.n_mels, kWindowFrames, 1,
        [&](int64_t c, int64_t i) { return mel16[c * kWindowFrames + i]; }, scratch.wide, scratch.work, pool);
    float* h1 = scratch.work;
    round_all_to_f16(h1, h1, kWindowFrames * s);
    conv3(
        model.conv2, b.kernel2, s, kWindowFrames, 2, [&](int64_t c, int64_t i) { return h1[i * s + c]; }, scratch.wide,
        scratch.x, pool);
    float* x = scratch.x;
    const size_t cells = static_cast<size_t>(t * s);
    for (size_t i = 0; i < cells; ++i) x[i] += model.encoder_pos[i];
    const int n_blocks = static_cast<int>(model.encoder.size());
    for (int i = 0; i < n_blocks; ++i) {
        encoder_block(model.encoder[static_cast<size_t>(i)], hp.n_audio_head, t, s, scratch, b, pool);
        if (progress) progress(i + 1, n_blocks);
    }
    if (b.out.size() != cells) b.out.resize(cells);
    layer_norm(x, t, s, model.ln_post.w, model.ln_post.b, b.out.data());
    return b.out;
}

std::vector<float> encode_window(const Model& model, const std::vector<float>& mel, ThreadPool& pool,
                                 const EncoderProgress& progress) {
    EncoderBuffers buffers;
    encode_window(model, mel, pool, buffers, progress);
    return std::move(buffers.out);
}

}  // namespace mvw
