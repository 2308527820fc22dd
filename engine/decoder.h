// The text decoder: token and position embeddings, causal self-attention
// with a key/value cache, cross-attention over the encoder output, and the
// logits over the vocabulary (tied to the token embedding).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "cross_attention.h"

namespace mvw {

struct Model;
class ThreadPool;

// Activations of the rows one decoder pass works on. They are sized once for
// the most rows their owner ever feeds (a whole context for a sequence, on
// its first pass; every candidate for a batch, when it is made), so no later
// pass allocates or clears memory.
struct DecoderRows {
    std::vector<float> x, cur, q, kv, att, delta, hidden, logits;

    // Grows the buffers to hold `rows` rows and `logit_rows` rows of logits.
    void reserve(const Model& model, int64_t rows, int64_t logit_rows);
};

// Self-attention cache of one decoded sequence. A sequence is reused from
// window to window: cells past n_past may hold an earlier sequence's values,
// which attention masks out. Its cells for the whole context are allocated
// and written once, when it is made, so decoding never meets a fresh page.
class DecoderSequence {
public:
    explicit DecoderSequence(const Model& model);

    int n_past() const { return n_past_; }
    void reset();
    // Continues after the cached positions of `other` (a shared prompt),
    // reading them where `other` keeps them: `other` may go on decoding, but
    // must be neither reset nor destroyed while this sequence is in use.
    void share_prefix_of(const DecoderSequence& other);

    // Feeds `tokens` at positions n_past .. n_past + n - 1 and returns the
    // logits of the last `n_logits` positions, [n_logits][n_vocab].
    std::vector<float> feed(const std::vector<int32_t>& tokens, const CrossCache& cross, ThreadPool& pool,
                            int n_logits = 1);

private:
    friend struct DecoderPass;
    const Model& model_;
    int n_past_ = 0;
    std::vector<std::vector<float>> k_;  // per layer [n_text_ctx][state], pre-scaled
    std::vector<std::vector<float>> v_;  // per layer [n_text_ctx][state]
    // The first n_shared_ positions are read from these cells of another
    // sequence, per layer, instead of k_ and v_.
    int n_shared_ = 0;
    std::vector<const float*> shared_k_, shared_v_;
    DecoderRows rows_;
};

// Several sequences decoded side by side (the candidates of one temperature):
// one pass over the weights feeds one token to each. Every sequence's numbers
// are exactly those of feeding it alone; only the weights are read once.
class DecoderBatch {
public:
    explicit DecoderBatch(const Model& model) : model_(model) { rows_.reserve(model, kBatchRows, kBatchRows); }

    // Feeds tokens[i] to *seqs[i] (distinct sequences) and returns their
    // logits, [n][n_vocab]; valid until the next call.
    std::span<const float> feed_each(std::span<DecoderSequence* const> seqs, std::span<const int32_t> tokens,
                                     const CrossCache& cross, ThreadPool& pool);

private:
    // Rows the batch's buffers are sized for: every candidate of a temperature.
    static constexpr int64_t kBatchRows = 8;

    const Model& model_;
    DecoderRows rows_;
};

}  // namespace mvw
