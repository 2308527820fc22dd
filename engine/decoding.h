// Transcription of a whole input: language detection, window-by-window
// decoding with the timestamp rules, temperature fallback, segments cut at
// timestamp pairs, token times, segment wrapping and word grouping.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "cancel.h"

namespace mvw {

struct Model;
class ThreadPool;

struct TranscribeOptions {
    std::string language = "vi";  // a code or name, or "auto"
    bool translate = false;
    int max_len = 0;  // longest segment in characters, 0 = no limit
    bool temperature_fallback = true;
    std::string vad_model;  // Silero VAD file, empty for none
    // Percent done, 0..100 and never decreasing, written during the run
    // through std::atomic_ref.
    int32_t* progress = nullptr;
    // Set non-zero by another thread (through std::atomic_ref) to stop the run:
    // it then throws Cancelled within a fraction of a second, from any stage.
    int32_t* cancel = nullptr;
};

// Times are in centiseconds of the input audio.
struct TokenData {
    int32_t id = 0;
    int32_t tid = 0;  // most probable timestamp at this step
    float p = 0, plog = 0, pt = 0, ptsum = 0;
    int64_t t0 = -1, t1 = -1;
    float vlen = 0;
};

struct Segment {
    int64_t t0 = 0, t1 = 0;
    std::string text;  // raw bytes of the text tokens
    std::vector<TokenData> tokens;
};

struct Word {
    int64_t t0 = 0, t1 = 0;
    std::string text;
};

struct Transcript {
    std::vector<Segment> segments;
    std::string language;                         // used or detected; empty if none
    std::map<std::string, float> language_probs;  // when detected
};

class Transcriber {
public:
    Transcriber(const Model& model, ThreadPool& pool);
    Transcript run(const float* samples, int64_t n_samples, const TranscribeOptions& options);

private:
    const Model& model_;
    ThreadPool& pool_;
};

// Words of a transcript: a word starts at every text token whose bytes begin
// with a space and at the first text token of a segment.
std::vector<Word> group_words(const Transcript& t, const Model& model);

// Index i drawn with probability weights[i] / sum(weights): the draw of
// std::discrete_distribution<int32_t>(weights) on `rng`, the same index from
// the same engine state, without copying the weights (the standard library's
// arithmetic: normalised cumulative sums in double precision, the last one
// taken as exactly one, the first of them not below a canonical double).
int32_t draw_discrete(std::span<const float> weights, std::mt19937& rng);

// Size of a text over the size of its zlib stream: a text that repeats
// itself compresses well, so a high ratio marks a decoding loop.
double compression_ratio(const std::string& text);

}  // namespace mvw
