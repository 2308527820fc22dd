#include "decoder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "layer_ops.h"
#include "model_file.h"
#include "quant_kernels.h"
#include "thread_pool.h"

namespace mvw {

namespace {

// Queries and keys are each scaled by d_head^-1/4, so their product carries 1/sqrt(d_head).
float qk_scale(const Model& m) { return std::pow(static_cast<float>(m.hp.n_text_state / m.hp.n_text_head), -0.25f); }

// Rows of queries attended at a time: each row's scores are its own, so a
// fixed scratch serves a prompt of any length.
constexpr int64_t kAttendRows = 32;

// out[i] = softmax(q[i] . k[j] for j < n_keys(i)) . v for head h over n_cells
// cells; keys beyond n_keys(i) are masked and cells from n_kv on, which no
// row sees, are not read at all. q is [n][s]; keys and values are rows of s,
// in two parts (see ValueRows). n_cells is at most max_cells.
template <typename KeyCount>
void attend_head(int64_t h, const float* q, int64_t n, const ValueRows& k, ValueRows v, int64_t n_kv, int64_t n_cells,
                 int64_t max_cells, int64_t dh, const KeyCount& n_keys, float* out) {
    const int64_t s = k.ld;
    thread_local std::vector<float> scores;
    float* sc = at_least(scores, static_cast<size_t>(kAttendRows * max_cells));
    // Each score is a product of its own, so the two parts give the numbers of one.
    const int64_t split = std::min(k.split, n_kv);
    if (dh <= ValueRows::kZeroWidth) v.end = n_kv;
    for (int64_t i0 = 0; i0 < n; i0 += kAttendRows) {
        const int64_t m = std::min(kAttendRows, n - i0);
        const float* qi = q + i0 * s + h * dh;
        gemm_f32_nt_serial(m, split, dh, qi, s, k.first + h * dh, s, sc, n_cells, Operands::F32);
        gemm_f32_nt_serial(m, n_kv - split, dh, qi, s, k.rest + split * s + h * dh, s, sc + split, n_cells,
                           Operands::F32);
        for (int64_t i = 0; i < m; ++i) {
            float* row = sc + i * n_cells;
            for (int64_t j = n_keys(i0 + i); j < n_cells; ++j) row[j] = -INFINITY;
            softmax_rows(row, 1, n_cells, 1.0f);
            weighted_values(row, n_cells, v.from_channel(h * dh), dh, out + (i0 + i) * s + h * dh);
        }
    }
}

}  // namespace

DecoderSequence::DecoderSequence(const Model& model) : model_(model) {
    const size_t cells = static_cast<size_t>(model.hp.n_text_ctx) * model.hp.n_text_state;
    for (size_t l = 0; l < model.decoder.size(); ++l) {
        k_.emplace_back(cells, 0.0f);
        v_.emplace_back(cells, 0.0f);
    }
    shared_k_.resize(k_.size());
    shared_v_.resize(v_.size());
}

void DecoderRows::reserve(const Model& model, int64_t rows, int64_t logit_rows) {
    const size_t cells = static_cast<size_t>(rows * model.hp.n_text_state);
    for (auto* v : {&x, &cur, &q, &kv, &att, &delta}) at_least(*v, cells);
    for (const DecoderBlock& blk : model.decoder) at_least(hidden, static_cast<size_t>(rows * blk.mlp0.w.rows));
    at_least(logits, static_cast<size_t>(logit_rows * model.hp.n_vocab));
}

void DecoderSequence::reset() {
    n_past_ = 0;
    n_shared_ = 0;
}

void DecoderSequence::share_prefix_of(const DecoderSequence& other) {
    if (&other == this || other.n_shared_ > 0) throw std::invalid_argument("a prompt is shared from its own cells");
    for (size_t l = 0; l < k_.size(); ++l) {
        shared_k_[l] = other.k_[l].data();
        shared_v_[l] = other.v_[l].data();
    }
    n_past_ = n_shared_ = other.n_past_;
}

// One pass of the decoder over rows of tokens. The rows of a group belong to
// one sequence and sit at its next positions; each group attends over its
// own cache exactly as a pass of that sequence alone would.
struct DecoderPass {
    struct Group {
        DecoderSequence* seq;
        int64_t first, count;
    };

    // Returns the logits of the last `n_logits` rows. The buffers of `b` are
    // sized for `rows_kept` rows (and as many rows of logits) on first use,
    // so later passes of up to that many rows find them ready.
    static std::span<const float> run(const Model& model, std::span<const Group> groups,
                                      std::span<const int32_t> tokens, int64_t n_logits, int64_t rows_kept,
                                      const CrossCache& cross, ThreadPool& pool, DecoderRows& b);
};

std::span<const float> DecoderPass::run(const Model& model, std::span<const Group> groups,
                                        std::span<const int32_t> tokens, int64_t n_logits, int64_t rows_kept,
                                        const CrossCache& cross, ThreadPool& pool, DecoderRows& b) {
    const auto& hp = model.hp;
    const int64_t s = hp.n_text_state, n = static_cast<int64_t>(tokens.size()), ctx = hp.n_text_ctx;
    const int64_t n_head = hp.n_text_head, dh = s / n_head, n_groups = static_cast<int64_t>(groups.size());
    for (const Group& g : groups)
        if (g.seq->n_past_ + g.count > ctx) throw std::runtime_error("decoder context exceeded");
    const float scale = qk_scale(model);
    const size_t cells = static_cast<size_t>(n * s);
    const int64_t kept = std::max(n, rows_kept);
    b.reserve(model, kept, std::min(n_logits, kept));

    float* x = b.x.data();
    for (const Group& g : groups) {
        for (int64_t i = g.first; i < g.first + g.count; ++i) {
            const int32_t tok = tokens[static_cast<size_t>(i)];
            if (tok < 0 || tok >= hp.n_vocab) throw std::runtime_error("token out of range");
            float* row = x + i * s;
            dequantize_row(model.token_embedding.type, model.token_embedding.row(tok), row, s);
            const float* pos = model.decoder_pos.data() + (g.seq->n_past_ + i - g.first) * s;
            for (int64_t c = 0; c < s; ++c) row[c] += pos[c];
        }
    }

    float* cur = b.cur.data();
    float* q = b.q.data();
    float* kv = b.kv.data();
    float* att = b.att.data();
    float* delta = b.delta.data();
    const auto add_delta = [&] {
        for (size_t i = 0; i < cells; ++i) x[i] += delta[i];
    };
    for (size_t l = 0; l < model.decoder.size(); ++l) {
        const DecoderBlock& blk = model.decoder[l];
        // Causal self-attention over each sequence's cache.
        layer_norm(x, n, s, blk.attn_ln.w, blk.attn_ln.b, cur);
        matmul(blk.attn.q.w, cur, n, q, blk.attn.q.b.data(), pool);
        for (size_t i = 0; i < cells; ++i) q[i] *= scale;
        matmul(blk.attn.k.w, cur, n, kv, nullptr, pool);
        for (const Group& g : groups) {
            float* k = g.seq->k_[l].data();
            for (int64_t i = 0; i < g.count; ++i)
                for (int64_t c = 0; c < s; ++c) k[(g.seq->n_past_ + i) * s + c] = kv[(g.first + i) * s + c] * scale;
        }
        matmul(blk.attn.v.w, cur, n, kv, blk.attn.v.b.data(), pool);
        for (const Group& g : groups)
            std::copy_n(kv + g.first * s, g.count * s, g.seq->v_[l].data() + g.seq->n_past_ * s);
        // The reference engine attends over a cache view of 256 cells (or the whole
        // cache beyond that); the masked cells add exact zeros but fix the summation
        // order. Past the last 64-cell step that holds a key they only add zeros to
        // every accumulator, so those steps are left out.
        pool.run(n_groups * n_head, [&](int64_t task) {
            const Group& g = groups[static_cast<size_t>(task / n_head)];
            const int64_t n_past = g.seq->n_past_, n_kv = n_past + g.count;
            const int64_t n_view = n_kv <= 256 ? std::min<int64_t>(256, ctx) : ctx;
            const int64_t n_cells = std::min(n_view, (n_kv + 63) / 64 * 64);
            const DecoderSequence& seq = *g.seq;
            const bool shares = seq.n_shared_ > 0;
            const ValueRows keys{shares ? seq.shared_k_[l] : seq.k_[l].data(), seq.k_[l].data(), seq.n_shared_, s};
            const ValueRows values{shares ? seq.shared_v_[l] : seq.v_[l].data(), seq.v_[l].data(), seq.n_shared_, s};
            attend_head(
                task % n_head, q + g.first * s, g.count, keys, values, n_kv, n_cells, ctx, dh,
                [&](int64_t i) { return n_past + i + 1; }, att + g.first * s);
        });
        matmul(blk.attn.out.w, att, n, delta, blk.attn.out.b.data(), pool);
        add_delta();

        // Cross-attention over the encoder output.
        layer_norm(x, n, s, blk.cross_ln.w, blk.cross_ln.b, cur);
        matmul(blk.cross.q.w, cur, n, q, blk.cross.q.b.data(), pool);
        for (size_t i = 0; i < cells; ++i) q[i] *= scale;
        cross.attend(l, q, n, att, pool);
        matmul(blk.cross.out.w, att, n, delta, blk.cross.out.b.data(), pool);
        add_delta();

        // MLP.
        layer_norm(x, n, s, blk.mlp_ln.w, blk.mlp_ln.b, cur);
        float* hidden = b.hidden.data();
        matmul(blk.mlp0.w, cur, n, hidden, blk.mlp0.b.data(), pool);
        gelu_inplace(hidden, n * blk.mlp0.w.rows);
        matmul(blk.mlp2.w, hidden, n, delta, blk.mlp2.b.data(), pool);
        add_delta();
    }
    for (const Group& g : groups) g.seq->n_past_ += static_cast<int>(g.count);

    const int64_t rows = std::min(n_logits, n);
    layer_norm(x + (n - rows) * s, rows, s, model.decoder_ln.w, model.decoder_ln.b, cur);
    const size_t n_out = static_cast<size_t>(rows * hp.n_vocab);
    float* logits = b.logits.data();
    matmul(model.token_embedding, cur, rows, logits, nullptr, pool);
    return {logits, n_out};
}

std::vector<float> DecoderSequence::feed(const std::vector<int32_t>& tokens, const CrossCache& cross, ThreadPool& pool,
                                         int n_logits) {
    const int64_t n = static_cast<int64_t>(tokens.size());
    if (n == 0) throw std::runtime_error("decoder context exceeded");
    const DecoderPass::Group group{this, 0, n};
    // A sequence fed directly may go on to a prompt as long as its context.
    const std::span<const float> logits =
        DecoderPass::run(model_, {&group, 1}, tokens, n_logits, model_.hp.n_text_ctx, cross, pool, rows_);
    return {logits.begin(), logits.end()};
}

std::span<const float> DecoderBatch::feed_each(std::span<DecoderSequence* const> seqs, std::span<const int32_t> tokens,
                                               const CrossCache& cross, ThreadPool& pool) {
    if (seqs.size() != tokens.size() || seqs.empty()) throw std::invalid_argument("one token per sequence");
    std::vector<DecoderPass::Group> groups;
    for (size_t i = 0; i < seqs.size(); ++i) groups.push_back({seqs[i], static_cast<int64_t>(i), 1});
    const int64_t n = std::max<int64_t>(static_cast<int64_t>(tokens.size()), kBatchRows);
    return DecoderPass::run(model_, groups, tokens, n, n, cross, pool, rows_);
}

}  // namespace mvw
