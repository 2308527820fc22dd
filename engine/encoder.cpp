#include "encoder.h"

#include <cmath>
#include <utility>

#include "layer_ops.h"
#include "mel.h"
#include "model_file.h"
#include "quant_kernels.h"
#include "thread_pool.h"

namespace mvw {

namespace {

// The kernel of a convolution with both the weights rounded to f16, as the
// reference engine multiplies them: [c_out][c_in * 3].
void prepare_kernel(const Conv& conv, int64_t k, std::vector<float>& kernel) {
    if (!kernel.empty()) return;
    kernel.resize(static_cast<size_t>(conv.w.rows * k));
    for (int64_t o = 0; o < conv.w.rows; ++o) dequantize_row(conv.w.type, conv.w.row(o), kernel.data() + o * k, k);
    for (float& v : kernel) v = round_to_f16(v);
}

// Kernel-3, padding-1 convolution as im2col and a product, with both operands
// rounded to f16 as the reference engine does. `in` is read as in(channel, t)
// through `at`; the result [t_out][c_out] goes to `out`, with bias, then GELU.
template <typename In>
void conv3(const Conv& conv, const std::vector<float>& kernel, int64_t c_in, int64_t t_in, int stride, const In& at,
           std::vector<float>& cols, std::vector<float>& out, ThreadPool& pool) {
    const int64_t t_out = (t_in + 2 - 3) / stride + 1;
    const int64_t k = c_in * 3;
    float* c = at_least(cols, static_cast<size_t>(t_out * k));
    pool.run(t_out, [&](int64_t t) {
        float* row = c + t * k;
        for (int64_t i = 0; i < c_in; ++i) {
            for (int tap = 0; tap < 3; ++tap) {
                const int64_t src = stride * t + tap - 1;
                row[i * 3 + tap] = (src >= 0 && src < t_in) ? round_to_f16(at(i, src)) : 0.0f;
            }
        }
    });
    const int64_t n_out = t_out * conv.w.rows;
    float* o = at_least(out, static_cast<size_t>(n_out));
    gemm_f32_nt(t_out, conv.w.rows, k, c, k, kernel.data(), k, o, conv.w.rows, pool, Operands::F16);
    add_rows(o, t_out, conv.w.rows, conv.b.data());
    gelu_inplace(o, n_out);
}

void self_attention(const Attention& a, int64_t n_head, const float* cur, int64_t t, int64_t s, float* out,
                    EncoderBuffers& b, ThreadPool& pool) {
    const int64_t dh = s / n_head;
    const size_t cells = static_cast<size_t>(t * s);
    float* q = at_least(b.work, 4 * cells);
    float* k = q + cells;
    float* v = k + cells;
    float* merged = v + cells;
    matmul(a.q.w, cur, t, q, a.q.b.data(), pool);
    matmul(a.k.w, cur, t, k, nullptr, pool);
    matmul(a.v.w, cur, t, v, a.v.b.data(), pool);
    float* scores = at_least(b.wide, static_cast<size_t>(t * t));
    float* vt = at_least(b.vt, static_cast<size_t>(dh * t));
    const float scale = 1.0f / std::sqrt(static_cast<float>(dh));
    for (int64_t h = 0; h < n_head; ++h) {
        gemm_f32_nt(t, t, dh, q + h * dh, s, k + h * dh, s, scores, t, pool, Operands::F32);
        pool.run(t, [&](int64_t r) { softmax_rows(scores + r * t, 1, t, scale); });
        transpose(v + h * dh, t, dh, s, vt, t);
        gemm_f32_nt(t, dh, t, scores, t, vt, t, merged + h * dh, s, pool, Operands::F32);
    }
    matmul(a.out.w, merged, t, out, a.out.b.data(), pool);
}

void encoder_block(const EncoderBlock& blk, int64_t n_head, float* x, int64_t t, int64_t s, EncoderBuffers& b,
                   ThreadPool& pool) {
    const size_t cells = static_cast<size_t>(t * s);
    float* cur = at_least(b.cur, cells);
    float* delta = at_least(b.delta, cells);
    layer_norm(x, t, s, blk.attn_ln.w, blk.attn_ln.b, cur);
    self_attention(blk.attn, n_head, cur, t, s, delta, b, pool);
    for (size_t i = 0; i < cells; ++i) x[i] += delta[i];

    layer_norm(x, t, s, blk.mlp_ln.w, blk.mlp_ln.b, cur);
    float* hidden = at_least(b.work, static_cast<size_t>(t * blk.mlp0.w.rows));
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
    conv3(
        model.conv1, b.kernel1, hp.n_mels, kWindowFrames, 1,
        [&](int64_t c, int64_t i) { return mel[c * kWindowFrames + i]; }, b.wide, b.work, pool);
    const float* h1 = b.work.data();
    conv3(
        model.conv2, b.kernel2, s, kWindowFrames, 2, [&](int64_t c, int64_t i) { return h1[i * s + c]; }, b.wide, b.x,
        pool);
    float* x = b.x.data();
    const size_t cells = static_cast<size_t>(t * s);
    for (size_t i = 0; i < cells; ++i) x[i] += model.encoder_pos[i];
    const int n_blocks = static_cast<int>(model.encoder.size());
    for (int i = 0; i < n_blocks; ++i) {
        encoder_block(model.encoder[static_cast<size_t>(i)], hp.n_audio_head, x, t, s, b, pool);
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
