#include "decoding.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <tuple>

#include "audio_source.h"
#include "decoder.h"
#include "encoder.h"
#include "mel.h"
#include "model_file.h"
#include "thread_pool.h"
#include "token_times.h"
#include "tokenizer.h"
#include "vad.h"

namespace mvw {

namespace {

constexpr int kMinFrames = 10;         // 100 ms: less than this is not transcribed
constexpr int kShortTailFrames = 500;  // under 5 s left: history is dropped
constexpr int kMaxHistory = 223;
constexpr float kMaxInitialTs = 1.0f;  // seconds
constexpr float kLogprobThreshold = -1.0f;
constexpr float kNoSpeechThreshold = 0.6f;
constexpr double kEntropyThreshold = 2.4;
constexpr double kCompressionRatioThreshold = 2.4;
constexpr int kBestOf = 5;
constexpr int kFallbackSteps = 5;  // temperatures 0.2, 0.4 ... 1.0 after 0
constexpr float kTemperatureStep = 0.2f;

// ---------------------------------------------------------------- logits

struct StepState {
    std::vector<TokenData> tokens;  // sampled in this window (prompt excluded)
    bool has_ts = false;
    int seek_delta = kWindowFrames;
    int result_len = 0;
    bool failed = false;
    bool completed = false;
    double sum_logprobs = 0, avg_logprobs = -INFINITY, entropy = 0;
    std::mt19937* rng = nullptr;
};

// Sized for the vocabulary when a run starts and reused from step to step,
// so a step neither allocates nor clears memory.
struct Distribution {
    std::vector<float> logits, logprobs, probs;
};

// Calls fn(i) for every i in [0, n), in a few chunks over the pool, or on
// this thread alone without one.
template <typename Fn>
void spread(ThreadPool* pool, int32_t n, const Fn& fn) {
    if (!pool) {
        for (int32_t i = 0; i < n; ++i) fn(i);
        return;
    }
    constexpr int64_t kChunks = 8;
    pool->run(kChunks, [&](int64_t c) {
        const auto from = static_cast<int32_t>(n * c / kChunks), to = static_cast<int32_t>(n * (c + 1) / kChunks);
        for (int32_t i = from; i < to; ++i) fn(i);
    });
}

// std::exp, except that an argument below the logarithm of half the smallest
// float gives the 0 the library rounds it to, without its slow underflow path
// (sampling at a temperature sends most of the vocabulary there).
float exp_or_zero(float x) { return x < -104.0f ? 0.0f : std::exp(x); }

// The filtering of one decoding step, in the reference engine's order. The
// exponentials over the vocabulary are independent and spread over `pool`
// when there is one; only their sum has an order, and it runs on this thread.
void process_logits(const Tokenizer& tok, const float* raw, const StepState& st, float temperature, Distribution& d,
                    ThreadPool* pool) {
    const int32_t n = tok.n_vocab();
    std::vector<float>& logits = d.logits;
    logits.assign(raw, raw + n);
    if (temperature > 0.0f)
        for (float& v : logits) v /= temperature;
    const bool initial = st.tokens.empty();
    const int32_t beg = tok.timestamp_begin();
    if (initial) {
        logits[tok.eot()] = -INFINITY;
        logits[220] = -INFINITY;  // a lone space
    }
    for (int32_t id :
         {tok.no_timestamps(), tok.sot(), tok.nosp(), tok.solm(), tok.translate(), tok.transcribe(), tok.prev()})
        logits[id] = -INFINITY;
    for (int i = 0; i < tok.n_languages(); ++i) logits[tok.language_token(i)] = -INFINITY;

    // Timestamps come in pairs, except directly before the end.
    if (!initial && st.tokens.back().id >= beg) {
        const bool penultimate_ts = st.tokens.size() < 2 || st.tokens[st.tokens.size() - 2].id >= beg;
        if (penultimate_ts)
            std::fill(logits.begin() + beg, logits.end(), -INFINITY);
        else
            std::fill(logits.begin(), logits.begin() + tok.eot(), -INFINITY);
    }
    if (initial) {
        const int max_initial = static_cast<int>(std::round(kMaxInitialTs / 0.02f));
        std::fill(logits.begin() + beg + max_initial + 1, logits.end(), -INFINITY);
    }
    if (st.has_ts) std::fill(logits.begin() + beg, logits.begin() + beg + st.seek_delta / 2, -INFINITY);

    d.logprobs.resize(static_cast<size_t>(n));
    d.probs.resize(static_cast<size_t>(n));
    const float mx = *std::max_element(logits.begin(), logits.end());
    spread(pool, n, [&](int32_t i) {
        if (logits[i] > -INFINITY) d.probs[i] = exp_or_zero(logits[i] - mx);
    });
    float lse = 0.0f;
    for (int32_t i = 0; i < n; ++i)
        if (logits[i] > -INFINITY) lse += d.probs[i];
    lse = std::log(lse) + mx;
    for (int32_t i = 0; i < n; ++i) d.logprobs[i] = logits[i] > -INFINITY ? logits[i] - lse : -INFINITY;

    // When all timestamps together are likelier than any single other token, a timestamp must come.
    {
        const float ts_max = *std::max_element(d.logprobs.begin() + beg, d.logprobs.end());
        float sum = 0.0f;
        for (int32_t i = beg; i < n; ++i)
            if (d.logprobs[i] > -INFINITY) sum += exp_or_zero(d.logprobs[i] - ts_max);
        const float ts_logprob = sum > 0.0f ? std::log(sum) + ts_max : -INFINITY;
        const float text_max = *std::max_element(d.logprobs.begin(), d.logprobs.begin() + beg);
        if (ts_logprob > text_max) std::fill(d.logprobs.begin(), d.logprobs.begin() + beg, -INFINITY);
    }
    spread(pool, n, [&](int32_t i) { d.probs[i] = logits[i] == -INFINITY ? 0.0f : exp_or_zero(d.logprobs[i]); });
}

TokenData sample(const Tokenizer& tok, const Distribution& d, float temperature, std::mt19937& rng) {
    TokenData t;
    const int32_t beg = tok.timestamp_begin(), n = tok.n_vocab();
    double sum_ts = 0.0, max_ts = 0.0;
    for (int32_t i = beg; i < n; ++i) {
        sum_ts += d.probs[i];
        if (max_ts < d.probs[i]) {
            max_ts = d.probs[i];
            t.tid = i;
        }
    }
    t.pt = static_cast<float>(max_ts / (sum_ts + 1e-10));
    t.ptsum = static_cast<float>(sum_ts);
    if (temperature <= 0.0f) {
        for (int32_t i = 0; i < n; ++i) {
            if (t.p < d.probs[i]) {
                t.id = i;
                t.p = d.probs[i];
            }
        }
    } else {
        t.id = draw_discrete(d.probs, rng);
        t.p = d.probs[t.id];
    }
    t.plog = d.logprobs[t.id];
    if (t.id >= beg) {
        t.tid = t.id;
        t.pt = t.p;
    }
    return t;
}

// The window-end and failure rules applied after token i was appended.
void update_after_token(StepState& st, int i, int n_max, int seek, int seek_end, const Tokenizer& tok) {
    const TokenData& token = st.tokens.back();
    const int32_t beg = tok.timestamp_begin();
    if (token.id > beg) {
        const int delta = 2 * (token.id - beg);
        if (st.has_ts && st.seek_delta > delta && st.result_len < i) {
            st.failed = true;  // time went backwards
            return;
        }
        st.seek_delta = delta;
        st.result_len = i + 1;
        st.has_ts = true;
    }
    const bool at_end = st.has_ts && seek + st.seek_delta + kMinFrames >= seek_end;
    if (token.id == tok.eot() || at_end) {
        if (st.result_len == 0) {
            if (seek + st.seek_delta + kMinFrames >= seek_end) {
                st.result_len = i + 1;
            } else {
                st.failed = true;
                return;
            }
        }
        st.completed = true;
        return;
    }
    if (i == n_max - 1 && (st.result_len == 0 || st.seek_delta < kWindowFrames / 2)) st.failed = true;  // a loop
}

void score(StepState& st) {
    st.tokens.resize(static_cast<size_t>(st.result_len));
    if (st.result_len == 0) return;
    double sum = 0.0;
    for (const TokenData& t : st.tokens) sum += t.plog;
    st.sum_logprobs = sum;
    st.avg_logprobs = sum / st.result_len;
    std::map<int32_t, int> counts;
    const int from = std::max(0, st.result_len - 32);
    for (int i = from; i < st.result_len; ++i) ++counts[st.tokens[static_cast<size_t>(i)].id];
    const double cnt = st.result_len - from;
    double entropy = 0.0;
    for (const auto& [id, c] : counts) entropy -= c / cnt * std::log(c / cnt);
    st.entropy = entropy;
}

std::string text_of(const std::vector<TokenData>& tokens, const Tokenizer& tok) {
    std::string text;
    for (const TokenData& t : tokens)
        if (tok.is_text(t.id)) text += tok.bytes(t.id);
    return text;
}

// The caller's progress cell: whole percents that never go down.
class ProgressCell {
public:
    explicit ProgressCell(int32_t* cell) : cell_(cell) {}

    int value() const { return std::max(last_, 0); }
    void set(double percent) {
        const int v = std::clamp(static_cast<int>(percent), 0, 100);
        if (v <= last_) return;
        last_ = v;
        if (cell_) std::atomic_ref<int32_t>(*cell_).store(v, std::memory_order_relaxed);
    }

private:
    int32_t* cell_;
    int last_ = -1;
};

// Shares of the progress scale: voice detection, then the spectrogram scan,
// then the windows; within a window the encoder takes the first part and the
// decoder's timestamps move through the rest.
constexpr double kVadPercent = 4.0;
constexpr double kPreparePercent = 5.0;
constexpr double kEncoderShare = 0.5;

struct WindowResult {
    std::vector<TokenData> tokens;
    int seek_delta = kWindowFrames;
    float no_speech_prob = 0;
    bool no_speech = false;
    std::vector<int32_t> prompt_history;  // the history this window's prompt used
    // How many of `tokens` the next window sees as context: those up to the
    // last timestamp. A window cut off by the token limit keeps all its tokens
    // as text but passes on only its closed segments, as the reference does.
    size_t context_len = 0;
    bool empty = false;
};

class Run {
public:
    Run(const Model& model, ThreadPool& pool, const TranscribeOptions& o, const AudioSource& audio,
        ProgressCell& progress)
        : model_(model),
          pool_(pool),
          o_(o),
          tok_(model),
          audio_(audio),
          energy_(audio),
          progress_(progress),
          cancel_(o.cancel),
          batch_(model) {
        const int n_seqs = o.temperature_fallback ? kBestOf : 1;
        seqs_.reserve(static_cast<size_t>(n_seqs));
        for (int j = 0; j < n_seqs; ++j) seqs_.emplace_back(model);
        for (Distribution& d : dists_)
            for (auto* v : {&d.logits, &d.logprobs, &d.probs}) v->resize(static_cast<size_t>(model.hp.n_vocab));
    }

    Transcript go();

private:
    void recognise(Transcript& result);
    // Frames of the window at `seek` that hold audio, at most one window.
    double window_span(int seek) const { return std::min(kWindowFrames, seek_end_ - seek); }
    // Reports that the transcription has reached `frames` into the audio.
    void reached(double frames) { progress_.set(kPreparePercent + (100.0 - kPreparePercent) * frames / seek_end_); }
    void encode_at(int seek);
    int detect_language(Transcript& t);
    WindowResult decode_window(int seek, int lang);
    void decode_temperature(const std::vector<int32_t>& prompt, float temperature, int seek,
                            std::vector<StepState>& decoders, float& no_speech_prob);
    void cut_segments(const WindowResult& w, int seek, Transcript& t);

    const Model& model_;
    ThreadPool& pool_;
    const TranscribeOptions& o_;
    Tokenizer tok_;
    const AudioSource& audio_;
    SignalEnvelope energy_;
    ProgressCell& progress_;
    CancelFlag cancel_;
    std::optional<LogMel> mel_;
    int seek_end_ = 0;
    std::vector<int32_t> history_;
    TimingState timing_;
    // Made once for the whole input and reused by every window; the sampled
    // candidates' sequences too, before the first window, so that decoding
    // never meets memory it has not written before.
    EncoderBuffers encoder_;
    CrossCache cross_;
    std::vector<DecoderSequence> seqs_;
    DecoderBatch batch_;
    Distribution dists_[kBestOf];
    std::mt19937 rngs_[kBestOf] = {std::mt19937(0), std::mt19937(1), std::mt19937(2), std::mt19937(3), std::mt19937(4)};
};

void Run::encode_at(int seek) {
    const double span = window_span(seek);
    const std::vector<float>& enc =
        encode_window(model_, mel_->window(seek), pool_, encoder_,
                      [&](int done, int total) { reached(seek + kEncoderShare * span * done / total); });
    cancel_.check();
    // The encoder's scratch is free once its output exists: the cache is made there.
    compute_cross_cache(model_, enc.data(), pool_, encoder_.scratch, cross_);
}

int Run::detect_language(Transcript& t) {
    encode_at(0);
    DecoderSequence& seq = seqs_.front();
    seq.reset();
    const std::vector<float> logits = seq.feed({tok_.sot()}, cross_, pool_);
    cancel_.check();
    const int n = tok_.n_languages();
    int best = 0;
    for (int i = 1; i < n; ++i)
        if (logits[tok_.language_token(i)] > logits[tok_.language_token(best)]) best = i;
    const float mx = logits[tok_.language_token(best)];
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += std::exp(logits[tok_.language_token(i)] - mx);
    for (int i = 0; i < n; ++i)
        t.language_probs[Tokenizer::language_code(i)] =
            static_cast<float>(std::exp(logits[tok_.language_token(i)] - mx) / sum);
    return best;
}

void Run::decode_temperature(const std::vector<int32_t>& prompt, float temperature, int seek,
                             std::vector<StepState>& decoders, float& no_speech_prob) {
    const int n_dec = temperature > 0.0f ? kBestOf : 1;
    const size_t n_vocab = static_cast<size_t>(model_.hp.n_vocab);
    // The candidates share the prompt: it is decoded once and its cache read in place.
    seqs_.front().reset();
    const std::vector<float> prompt_logits = seqs_.front().feed(prompt, cross_, pool_);
    cancel_.check();
    for (int j = 1; j < n_dec; ++j) seqs_[static_cast<size_t>(j)].share_prefix_of(seqs_.front());
    {
        // Probability of "no speech" from the unfiltered logits after the prompt.
        const float mx = *std::max_element(prompt_logits.begin(), prompt_logits.end());
        double sum = 0.0;
        for (float v : prompt_logits) sum += exp_or_zero(v - mx);
        no_speech_prob = static_cast<float>(std::exp(prompt_logits[tok_.nosp()] - mx) / sum);
    }
    // Candidate j's latest logits are row row_of[j] of `logits`.
    std::span<const float> logits = prompt_logits;
    std::vector<size_t> row_of(static_cast<size_t>(n_dec), 0);
    std::vector<DecoderSequence*> live;
    std::vector<int32_t> next;
    decoders.assign(static_cast<size_t>(n_dec), StepState{});
    const int n_max = model_.hp.n_text_ctx / 2 - 4;
    const double span = window_span(seek);
    std::vector<int> drawing;
    TokenData drawn[kBestOf];
    for (int i = 0; i < n_max; ++i) {
        // Each candidate's filtering and draw depend only on its own state and
        // random engine: several candidates are drawn side by side, one alone
        // spreads its exponentials over the pool instead.
        drawing.clear();
        for (int j = 0; j < n_dec; ++j)
            if (!decoders[static_cast<size_t>(j)].completed && !decoders[static_cast<size_t>(j)].failed)
                drawing.push_back(j);
        const auto draw = [&](int j, ThreadPool* spread_over) {
            const auto c = static_cast<size_t>(j);
            process_logits(tok_, logits.data() + row_of[c] * n_vocab, decoders[c], temperature, dists_[c], spread_over);
            drawn[c] = sample(tok_, dists_[c], temperature, rngs_[c]);
        };
        if (drawing.size() == 1)
            draw(drawing.front(), &pool_);
        else
            pool_.run(static_cast<int64_t>(drawing.size()),
                      [&](int64_t t) { draw(drawing[static_cast<size_t>(t)], nullptr); });
        live.clear();
        next.clear();
        for (int j : drawing) {
            StepState& st = decoders[static_cast<size_t>(j)];
            st.tokens.push_back(drawn[j]);
            update_after_token(st, i, n_max, seek, seek_end_, tok_);
            if (st.has_ts)
                reached(seek + kEncoderShare * span + (1.0 - kEncoderShare) * std::min<double>(span, st.seek_delta));
            if (st.completed || st.failed) continue;
            row_of[static_cast<size_t>(j)] = live.size();
            live.push_back(&seqs_[static_cast<size_t>(j)]);
            next.push_back(st.tokens.back().id);
        }
        if (live.empty()) break;
        logits = batch_.feed_each(live, next, cross_, pool_);
        cancel_.check();
    }
}

WindowResult Run::decode_window(int seek, int lang) {
    const int n_temperatures = o_.temperature_fallback ? 1 + kFallbackSteps : 1;
    std::vector<int32_t> task;
    if (tok_.multilingual())
        task = {tok_.sot(), tok_.language_token(lang), o_.translate ? tok_.translate() : tok_.transcribe()};
    else
        task = {tok_.sot()};

    WindowResult w;
    for (int it = 0; it < n_temperatures; ++it) {
        const float temperature = static_cast<float>(it) * kTemperatureStep;
        std::vector<int32_t> prompt, used;
        if (temperature < 0.5f && !history_.empty()) {
            const size_t take = std::min<size_t>(kMaxHistory, history_.size());
            used.assign(history_.end() - static_cast<std::ptrdiff_t>(take), history_.end());
            prompt.push_back(tok_.prev());
            prompt.insert(prompt.end(), used.begin(), used.end());
        }
        prompt.insert(prompt.end(), task.begin(), task.end());

        std::vector<StepState> decoders;
        float no_speech_prob = 0.0f;
        decode_temperature(prompt, temperature, seek, decoders, no_speech_prob);

        int best = -1;
        double best_score = -INFINITY;
        for (int j = 0; j < static_cast<int>(decoders.size()); ++j) {
            StepState& st = decoders[static_cast<size_t>(j)];
            if (st.failed) continue;
            score(st);
            if (st.result_len > 32 && st.entropy < kEntropyThreshold) {
                st.failed = true;  // too repetitive
                continue;
            }
            if (best_score < st.avg_logprobs) {
                best_score = st.avg_logprobs;
                best = j;
            }
        }
        // A window is decoded again, hotter, when its best text loops or is
        // improbable, unless it is probably silence (then it is dropped below).
        const double avg = best >= 0 ? decoders[static_cast<size_t>(best)].avg_logprobs : -INFINITY;
        const bool silence = no_speech_prob > kNoSpeechThreshold && avg < kLogprobThreshold;
        const bool looping = best >= 0 && compression_ratio(text_of(decoders[static_cast<size_t>(best)].tokens, tok_)) >
                                              kCompressionRatioThreshold;
        const bool rejected = best < 0 || (!silence && (looping || avg < kLogprobThreshold));
        const bool last_try = it + 1 == n_temperatures;
        if (rejected && !last_try) continue;

        w.no_speech_prob = no_speech_prob;
        w.prompt_history = used;
        if (n_temperatures > 1 && (best < 0 || (looping && !silence))) {
            // Nothing usable even at the highest temperature: skip the window.
            w.empty = true;
            w.seek_delta = std::min(seek_end_ - seek, kWindowFrames);
            return w;
        }
        // A single greedy pass keeps what it decoded, as the reference does.
        if (best < 0) best = 0;
        const StepState& st = decoders[static_cast<size_t>(best)];
        w.tokens = st.tokens;
        w.context_len = std::min(st.tokens.size(), static_cast<size_t>(st.result_len));
        w.seek_delta = st.seek_delta;
        w.no_speech = no_speech_prob > kNoSpeechThreshold && st.avg_logprobs < kLogprobThreshold;
        break;
    }
    // A window that ends with a closed segment has been used up.
    const size_t n = w.tokens.size();
    if (n >= 2 && !tok_.is_timestamp(w.tokens[n - 2].id) && w.tokens[n - 1].id > tok_.timestamp_begin())
        w.seek_delta = std::min(seek_end_ - seek, kWindowFrames);
    return w;
}

void Run::cut_segments(const WindowResult& w, int seek, Transcript& t) {
    const auto& tokens = w.tokens;
    if (tokens.empty()) return;
    const int32_t beg = tok_.timestamp_begin();
    auto emit = [&](int64_t t0, int64_t t1, size_t from, size_t to, std::string text) {
        Segment seg;
        seg.t0 = t0;
        seg.t1 = t1;
        seg.text = std::move(text);
        seg.tokens.assign(tokens.begin() + static_cast<std::ptrdiff_t>(from),
                          tokens.begin() + static_cast<std::ptrdiff_t>(to));
        token_times(seg, timing_, tok_, energy_);
        if (o_.max_len > 0) {
            for (Segment& piece : wrap_segment(seg, o_.max_len, tok_))
                if (!piece.text.empty()) t.segments.push_back(std::move(piece));
        } else {
            t.segments.push_back(std::move(seg));
        }
    };
    int64_t t0 = seek + 2 * (tokens.front().tid - beg);
    std::string text;
    size_t first = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tok_.is_text(tokens[i].id)) text += tok_.bytes(tokens[i].id);
        if (tokens[i].id > beg) {
            const int64_t t1 = seek + 2 * (tokens[i].tid - beg);
            if (!text.empty()) emit(t0, t1, first, i + 1, std::move(text));
            text.clear();
            t0 = t1;
            while (i + 1 < tokens.size() && tokens[i + 1].id > beg) {
                ++i;
                t0 = seek + 2 * (tokens[i].tid - beg);
            }
            first = i + 1;
        }
    }
    if (!text.empty()) emit(t0, seek + w.seek_delta, first, tokens.size(), std::move(text));
}

Transcript Run::go() {
    Transcript result;
    recognise(result);
    progress_.set(100);
    return result;
}

void Run::recognise(Transcript& result) {
    const double scan_from = progress_.value();
    mel_.emplace(audio_, model_.mel_filters.data(), model_.hp.n_mels, pool_,
                 [&](double done) { progress_.set(scan_from + (kPreparePercent - scan_from) * done); });
    seek_end_ = mel_->n_len_org();

    int lang = 0;
    if (tok_.multilingual()) {
        if (o_.language.empty() || o_.language == "auto") {
            if (seek_end_ < kMinFrames) return;
            lang = detect_language(result);
        } else {
            lang = tok_.language_index(o_.language);
            if (lang < 0) throw std::invalid_argument("unknown language '" + o_.language + "'");
        }
        result.language = Tokenizer::language_code(lang);
    } else {
        result.language = "en";
    }

    int seek = 0;
    while (seek + kMinFrames < seek_end_) {
        reached(seek);
        encode_at(seek);
        if (seek > 0 && seek + kShortTailFrames >= seek_end_) history_.clear();
        const WindowResult w = decode_window(seek, lang);
        if (!w.empty) {
            std::vector<int32_t> next = w.prompt_history;
            if (!w.no_speech) {
                for (size_t i = 0; i < w.context_len; ++i) next.push_back(w.tokens[i].id);
                cut_segments(w, seek, result);
            }
            history_ = std::move(next);
        }
        seek += w.seek_delta;
    }
}

void map_times(const SpeechAudio& speech, Transcript& t) {
    for (Segment& seg : t.segments) {
        std::tie(seg.t0, seg.t1) = speech.segmentTimes(seg.t0, seg.t1);
        for (TokenData& td : seg.tokens) std::tie(td.t0, td.t1) = speech.tokenTimes(td.t0, td.t1);
    }
}

}  // namespace

Transcriber::Transcriber(const Model& model, ThreadPool& pool) : model_(model), pool_(pool) {}

Transcript Transcriber::run(const float* samples, int64_t n_samples, const TranscribeOptions& options) {
    const CancelFlag cancel(options.cancel);
    const CancelWatch watch(pool_, cancel);
    ProgressCell progress(options.progress);
    progress.set(0);
    if (options.vad_model.empty()) {
        const SampleBuffer audio(samples, n_samples);
        return Run(model_, pool_, options, audio, progress).go();
    }
    const SileroVad vad(options.vad_model);
    const auto probs = vad.speechProbabilities(samples, n_samples, pool_.size(), [&](int64_t done, int64_t total) {
        if (total > 0) progress.set(kVadPercent * static_cast<double>(done) / static_cast<double>(total));
        return !cancel.raised();
    });
    if (!probs) throw Cancelled();
    const SpeechAudio speech(samples, n_samples, speechSegments(*probs));
    if (speech.empty()) {
        // Nothing to recognise: the requested language is still the one used.
        Transcript t;
        const Tokenizer tok(model_);
        const int lang = tok.language_index(options.language);
        if (lang >= 0) t.language = Tokenizer::language_code(lang);
        progress.set(100);
        return t;
    }
    Transcript t = Run(model_, pool_, options, speech, progress).go();
    map_times(speech, t);
    return t;
}

double compression_ratio(const std::string& text) {
    if (text.empty()) return 0.0;
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::vector<Bytef> packed(size);
    if (compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        return 0.0;
    return static_cast<double>(text.size()) / static_cast<double>(size);
}

int32_t draw_discrete(std::span<const float> weights, std::mt19937& rng) {
    const size_t n = weights.size();
    if (n < 2) return 0;
    double sum = 0.0;
    for (float w : weights) sum += w;
    const double u = std::generate_canonical<double, std::numeric_limits<double>::digits>(rng);
    // The first cumulative weight not below u; the last counts as exactly one.
    double cumulative = 0.0;
    for (size_t i = 0; i + 1 < n; ++i) {
        cumulative += weights[i] / sum;
        if (!(cumulative < u)) return static_cast<int32_t>(i);
    }
    return static_cast<int32_t>(n - 1);
}

std::vector<Word> group_words(const Transcript& t, const Model& model) {
    const Tokenizer tok(model);
    std::vector<Word> words;
    for (const Segment& seg : t.segments) {
        const size_t seg_first = words.size();
        for (const TokenData& td : seg.tokens) {
            if (!tok.is_text(td.id)) continue;
            const std::string& bytes = tok.bytes(td.id);
            if (words.size() == seg_first || (!bytes.empty() && bytes[0] == ' ')) {
                Word w;
                w.t0 = std::clamp(td.t0, seg.t0, seg.t1);
                words.push_back(w);
            }
            words.back().text += bytes;
        }
        // A word lasts until the next one starts; the last one until the segment ends.
        for (size_t i = seg_first; i < words.size(); ++i) {
            if (i > seg_first) words[i].t0 = std::max(words[i].t0, words[i - 1].t0);
            words[i].t1 = seg.t1;
            if (i > seg_first) words[i - 1].t1 = words[i].t0;
        }
        // Segments mapped back through voice detection may overlap a little;
        // the earlier word gives way so that words never overlap.
        if (words.size() > seg_first && seg_first > 0) {
            Word& before = words[seg_first - 1];
            Word& first = words[seg_first];
            before.t1 = std::max(before.t0, std::min(before.t1, first.t0));
            first.t0 = std::min(std::max(first.t0, before.t1), first.t1);
        }
    }
    return words;
}

}  // namespace mvw
