#include "encoder.h"

#include <cmath>

#include "layer_ops.h"
#include "mel.h"
#include "model_file.h"
#include "quant_kernels.h"
#include "thread_pool.h"

namespace mvw {

namespace {

// Kernel-3, padding-1 convolution as im2col and a product, with both operands
// rounded to f16 as the reference engine does. `in` is read as in(channel, t)
// through `at`; the result is [t_out][c_out] with bias, then GELU.
template <typename In>
std::vector<float> conv3(const Conv& conv, int64_t c_in, int64_t t_in, int stride, const In& at, ThreadPool& pool) {
    const int64_t t_out = (t_in + 2 - 3) / stride + 1;
    const int64_t k = c_in * 3;
    std::vector<float> cols(static_cast<size_t>(t_out * k));
    pool.run(t_out, [&](int64_t t) {
        float* row = cols.data() + t * k;
        for (int64_t i = 0; i < c_in; ++i) {
            for (int tap = 0; tap < 3; ++tap) {
                const int64_t src = stride * t + tap - 1;
                row[i * 3 + tap] = (src >= 0 && src < t_in) ? round_to_f16(at(i, src)) : 0.0f;
            }
        }
    });
    std::vector<float> kernel(static_cast<size_t>(conv.w.rows * k));
    for (int64_t o = 0; o < conv.w.rows; ++o) dequantize_row(conv.w.type, conv.w.row(o), kernel.data() + o * k, k);
    for (float& v : kernel) v = round_to_f16(v);
    std::vector<float> out(static_cast<size_t>(t_out * conv.w.rows));
    gemm_f32_nt(t_out, conv.w.rows, k, cols.data(), k, kernel.data(), k, out.data(), conv.w.rows, pool, Operands::F16);
    add_rows(out.data(), t_out, conv.w.rows, conv.b.data());
    gelu_inplace(out.data(), static_cast<int64_t>(out.size()));
    return out;
}

void self_attention(const Attention& a, int64_t n_head, const float* cur, int64_t t, int64_t s, float* out,
                    ThreadPool& pool) {
    const int64_t dh = s / n_head;
    std::vector<float> q(static_cast<size_t>(t * s)), k(q.size()), v(q.size()), merged(q.size());
    matmul(a.q.w, cur, t, q.data(), a.q.b.data(), pool);
    matmul(a.k.w, cur, t, k.data(), nullptr, pool);
    matmul(a.v.w, cur, t, v.data(), a.v.b.data(), pool);
    std::vector<float> scores(static_cast<size_t>(t * t)), vt(static_cast<size_t>(dh * t));
    const float scale = 1.0f / std::sqrt(static_cast<float>(dh));
    for (int64_t h = 0; h < n_head; ++h) {
        gemm_f32_nt(t, t, dh, q.data() + h * dh, s, k.data() + h * dh, s, scores.data(), t, pool, Operands::F32);
        pool.run(t, [&](int64_t r) { softmax_rows(scores.data() + r * t, 1, t, scale); });
        transpose(v.data() + h * dh, t, dh, s, vt.data(), t);
        gemm_f32_nt(t, dh, t, scores.data(), t, vt.data(), t, merged.data() + h * dh, s, pool, Operands::F32);
    }
    matmul(a.out.w, merged.data(), t, out, a.out.b.data(), pool);
}

void encoder_block(const EncoderBlock& blk, int64_t n_head, std::vector<float>& x, int64_t t, int64_t s,
                   ThreadPool& pool) {
    std::vector<float> cur(x.size()), delta(x.size());
    layer_norm(x.data(), t, s, blk.attn_ln.w, blk.attn_ln.b, cur.data());
    self_attention(blk.attn, n_head, cur.data(), t, s, delta.data(), pool);
    for (size_t i = 0; i < x.size(); ++i) x[i] += delta[i];

    layer_norm(x.data(), t, s, blk.mlp_ln.w, blk.mlp_ln.b, cur.data());
    std::vector<float> hidden(static_cast<size_t>(t * blk.mlp0.w.rows));
    matmul(blk.mlp0.w, cur.data(), t, hidden.data(), blk.mlp0.b.data(), pool);
    gelu_inplace(hidden.data(), static_cast<int64_t>(hidden.size()));
    matmul(blk.mlp2.w, hidden.data(), t, delta.data(), blk.mlp2.b.data(), pool);
    for (size_t i = 0; i < x.size(); ++i) x[i] += delta[i];
}

}  // namespace

std::vector<float> encode_window(const Model& model, const std::vector<float>& mel, ThreadPool& pool,
                                 const EncoderProgress& progress) {
    const auto& hp = model.hp;
    const int64_t s = hp.n_audio_state;
    const std::vector<float> h1 = conv3(
        model.conv1, hp.n_mels, kWindowFrames, 1, [&](int64_t c, int64_t t) { return mel[c * kWindowFrames + t]; },
        pool);
    std::vector<float> x = conv3(
        model.conv2, s, kWindowFrames, 2, [&](int64_t c, int64_t t) { return h1[t * s + c]; }, pool);
    const int64_t t = hp.n_audio_ctx;
    for (size_t i = 0; i < x.size(); ++i) x[i] += model.encoder_pos[i];
    const int n_blocks = static_cast<int>(model.encoder.size());
    for (int i = 0; i < n_blocks; ++i) {
        encoder_block(model.encoder[static_cast<size_t>(i)], hp.n_audio_head, x, t, s, pool);
        if (progress) progress(i + 1, n_blocks);
    }
    std::vector<float> out(x.size());
    layer_norm(x.data(), t, s, model.ln_post.w, model.ln_post.b, out.data());
    return out;
}

}  // namespace mvw
