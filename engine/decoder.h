// The text decoder: token and position embeddings, causal self-attention
// with a key/value cache, cross-attention over the encoder output, and the
// logits over the vocabulary (tied to the token embedding).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace mvw {

struct Model;
class ThreadPool;

// Cross-attention keys and values of one encoder window, for every decoder
// layer; computed once and shared by all sequences decoded on that window.
struct CrossCache {
    int64_t n_ctx = 0;
    std::vector<std::vector<float>> k;   // per layer [n_ctx][state], pre-scaled
    std::vector<std::vector<float>> vt;  // per layer [state][n_ctx]
};

CrossCache compute_cross_cache(const Model& model, const std::vector<float>& encoder_out, ThreadPool& pool);

// Self-attention cache of one decoded sequence.
class DecoderSequence {
public:
    explicit DecoderSequence(const Model& model);

    int n_past() const { return n_past_; }
    void reset() { n_past_ = 0; }

    // Feeds `tokens` at positions n_past .. n_past + n - 1 and returns the
    // logits of the last `n_logits` positions, [n_logits][n_vocab].
    std::vector<float> feed(const std::vector<int32_t>& tokens, const CrossCache& cross, ThreadPool& pool,
                            int n_logits = 1);

private:
    struct FreeDeleter {
        void operator()(float* p) const;
    };
    // Zero-filled on allocation without touching the pages, so a cache costs
    // memory only for the positions a sequence reaches.
    using Cells = std::unique_ptr<float[], FreeDeleter>;

    const Model& model_;
    int n_past_ = 0;
    std::vector<Cells> k_;   // per layer [n_text_ctx][state], pre-scaled
    std::vector<Cells> vt_;  // per layer [state][n_text_ctx]
};

}  // namespace mvw
