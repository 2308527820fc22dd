#include "decoder.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "layer_ops.h"
#include "model_file.h"
#include "quant_kernels.h"
#include "thread_pool.h"

namespace mvw {

namespace {

// Queries and keys are each scaled by d_head^-1/4, so their product carries 1/sqrt(d_head).
float qk_scale(const Model& m) { return std::pow(static_cast<float>(m.hp.n_text_state / m.hp.n_text_head), -0.25f); }

// out[i] = softmax(q[i] . k[j] for j < n_keys(i)) . v for every head; keys
// beyond n_keys(i) are masked. q is [n][s], k is [n_kv][s], vt is [s][ldv].
// The heads are independent and small, so each runs whole on one thread.
template <typename KeyCount>
void attend(const float* q, int64_t n, const float* k, const float* vt, int64_t ldv, int64_t n_kv, int64_t s,
            int64_t n_head, const KeyCount& n_keys, float* out, ThreadPool& pool) {
    const int64_t dh = s / n_head;
    pool.run(n_head, [&](int64_t h) {
        thread_local std::vector<float> scores;
        scores.resize(static_cast<size_t>(n * n_kv));
        gemm_f32_nt_serial(n, n_kv, dh, q + h * dh, s, k + h * dh, s, scores.data(), n_kv, Operands::F32);
        for (int64_t i = 0; i < n; ++i) {
            float* row = scores.data() + i * n_kv;
            for (int64_t j = n_keys(i); j < n_kv; ++j) row[j] = -INFINITY;
            softmax_rows(row, 1, n_kv, 1.0f);
        }
        gemm_f32_nt_serial(n, dh, n_kv, scores.data(), n_kv, vt + h * dh * ldv, ldv, out + h * dh, s, Operands::F32);
    });
}

}  // namespace

CrossCache compute_cross_cache(const Model& model, const std::vector<float>& enc, ThreadPool& pool) {
    const int64_t s = model.hp.n_text_state, t = model.hp.n_audio_ctx;
    const float scale = qk_scale(model);
    CrossCache cc;
    cc.n_ctx = t;
    std::vector<float> v(static_cast<size_t>(t * s));
    for (const DecoderBlock& blk : model.decoder) {
        std::vector<float> k(static_cast<size_t>(t * s));
        matmul(blk.cross.k.w, enc.data(), t, k.data(), nullptr, pool);
        for (float& x : k) x *= scale;
        matmul(blk.cross.v.w, enc.data(), t, v.data(), blk.cross.v.b.data(), pool);
        std::vector<float> vt(v.size());
        transpose(v.data(), t, s, s, vt.data(), t);
        cc.k.push_back(std::move(k));
        cc.vt.push_back(std::move(vt));
    }
    return cc;
}

void DecoderSequence::FreeDeleter::operator()(float* p) const { std::free(p); }

DecoderSequence::DecoderSequence(const Model& model) : model_(model) {
    const size_t cells = static_cast<size_t>(model.hp.n_text_ctx) * model.hp.n_text_state;
    for (size_t l = 0; l < model.decoder.size(); ++l) {
        for (auto* cache : {&k_, &vt_}) {
            float* p = static_cast<float*>(std::calloc(cells, sizeof(float)));
            if (!p) throw std::bad_alloc();
            cache->emplace_back(p);
        }
    }
}

std::vector<float> DecoderSequence::feed(const std::vector<int32_t>& tokens, const CrossCache& cross, ThreadPool& pool,
                                         int n_logits) {
    const auto& hp = model_.hp;
    const int64_t s = hp.n_text_state, n = static_cast<int64_t>(tokens.size()), ctx = hp.n_text_ctx;
    if (n == 0 || n_past_ + n > ctx) throw std::runtime_error("decoder context exceeded");
    const float scale = qk_scale(model_);

    std::vector<float> x(static_cast<size_t>(n * s));
    for (int64_t i = 0; i < n; ++i) {
        const int32_t tok = tokens[static_cast<size_t>(i)];
        if (tok < 0 || tok >= hp.n_vocab) throw std::runtime_error("token out of range");
        float* row = x.data() + i * s;
        dequantize_row(model_.token_embedding.type, model_.token_embedding.row(tok), row, s);
        const float* pos = model_.decoder_pos.data() + (n_past_ + i) * s;
        for (int64_t c = 0; c < s; ++c) row[c] += pos[c];
    }

    std::vector<float> cur(x.size()), q(x.size()), kv(x.size()), att(x.size()), delta(x.size());
    for (size_t l = 0; l < model_.decoder.size(); ++l) {
        const DecoderBlock& blk = model_.decoder[l];
        // Causal self-attention over the cache.
        layer_norm(x.data(), n, s, blk.attn_ln.w, blk.attn_ln.b, cur.data());
        matmul(blk.attn.q.w, cur.data(), n, q.data(), blk.attn.q.b.data(), pool);
        for (float& v : q) v *= scale;
        matmul(blk.attn.k.w, cur.data(), n, kv.data(), nullptr, pool);
        for (int64_t i = 0; i < n; ++i)
            for (int64_t c = 0; c < s; ++c) k_[l][(n_past_ + i) * s + c] = kv[i * s + c] * scale;
        matmul(blk.attn.v.w, cur.data(), n, kv.data(), blk.attn.v.b.data(), pool);
        for (int64_t i = 0; i < n; ++i)
            for (int64_t c = 0; c < s; ++c) vt_[l][c * ctx + n_past_ + i] = kv[i * s + c];
        const int64_t n_kv = n_past_ + n;
        // The reference engine attends over a cache view of 256 cells (or the whole
        // cache beyond that); the masked cells add exact zeros but fix the summation order.
        const int64_t n_view = n_kv <= 256 ? std::min<int64_t>(256, ctx) : ctx;
        attend(
            q.data(), n, k_[l].get(), vt_[l].get(), ctx, n_view, s, hp.n_text_head,
            [&](int64_t i) { return n_past_ + i + 1; }, att.data(), pool);
        matmul(blk.attn.out.w, att.data(), n, delta.data(), blk.attn.out.b.data(), pool);
        for (size_t i = 0; i < x.size(); ++i) x[i] += delta[i];

        // Cross-attention over the encoder output.
        layer_norm(x.data(), n, s, blk.cross_ln.w, blk.cross_ln.b, cur.data());
        matmul(blk.cross.q.w, cur.data(), n, q.data(), blk.cross.q.b.data(), pool);
        for (float& v : q) v *= scale;
        attend(
            q.data(), n, cross.k[l].data(), cross.vt[l].data(), cross.n_ctx, cross.n_ctx, s, hp.n_text_head,
            [&](int64_t) { return cross.n_ctx; }, att.data(), pool);
        matmul(blk.cross.out.w, att.data(), n, delta.data(), blk.cross.out.b.data(), pool);
        for (size_t i = 0; i < x.size(); ++i) x[i] += delta[i];

        // MLP.
        layer_norm(x.data(), n, s, blk.mlp_ln.w, blk.mlp_ln.b, cur.data());
        std::vector<float> hidden(static_cast<size_t>(n * blk.mlp0.w.rows));
        matmul(blk.mlp0.w, cur.data(), n, hidden.data(), blk.mlp0.b.data(), pool);
        gelu_inplace(hidden.data(), static_cast<int64_t>(hidden.size()));
        matmul(blk.mlp2.w, hidden.data(), n, delta.data(), blk.mlp2.b.data(), pool);
        for (size_t i = 0; i < x.size(); ++i) x[i] += delta[i];
    }
    n_past_ += static_cast<int>(n);

    const int64_t rows = std::min<int64_t>(n_logits, n);
    const float* last = x.data() + (n - rows) * s;
    layer_norm(last, rows, s, model_.decoder_ln.w, model_.decoder_ln.b, cur.data());
    std::vector<float> logits(static_cast<size_t>(rows * hp.n_vocab));
    matmul(model_.token_embedding, cur.data(), rows, logits.data(), nullptr, pool);
    return logits;
}

}  // namespace mvw
