#include "decoding.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <tuple>

#include "decoder.h"
#include "encoder.h"
#include "mel.h"
#include "model_file.h"
#include "thread_pool.h"
#include "tokenizer.h"
#include "vad.h"

namespace mvw {

namespace {

constexpr int kMinFrames = 10;            // 100 ms: less than this is not transcribed
constexpr int kShortTailFrames = 500;     // under 5 s left: history is dropped
constexpr int kMaxHistory = 223;
constexpr float kMaxInitialTs = 1.0f;     // seconds
constexpr float kLogprobThreshold = -1.0f;
constexpr float kNoSpeechThreshold = 0.6f;
constexpr double kEntropyThreshold = 2.4;
constexpr int kBestOf = 5;
constexpr float kTokenProbThreshold = 0.01f;
constexpr int kEnergyHalfWindow = 32;

void check_cancel(const TranscribeOptions& o) {
    if (o.cancel && *o.cancel != 0) throw Cancelled();
}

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

struct Distribution {
    std::vector<float> logprobs, probs;
};

// The filtering of one decoding step, in the reference engine's order.
Distribution process_logits(const Tokenizer& tok, const float* raw, const StepState& st, float temperature) {
    const int32_t n = tok.n_vocab();
    std::vector<float> logits(raw, raw + n);
    if (temperature > 0.0f)
        for (float& v : logits) v /= temperature;
    const bool initial = st.tokens.empty();
    const int32_t beg = tok.timestamp_begin();
    if (initial) {
        logits[tok.eot()] = -INFINITY;
        logits[220] = -INFINITY;  // a lone space
    }
    for (int32_t id : {tok.no_timestamps(), tok.sot(), tok.nosp(), tok.solm(), tok.translate(), tok.transcribe(),
                       tok.prev()})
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

    Distribution d;
    d.logprobs.resize(n);
    const float mx = *std::max_element(logits.begin(), logits.end());
    float lse = 0.0f;
    for (float v : logits)
        if (v > -INFINITY) lse += std::exp(v - mx);
    lse = std::log(lse) + mx;
    for (int32_t i = 0; i < n; ++i) d.logprobs[i] = logits[i] > -INFINITY ? logits[i] - lse : -INFINITY;

    // When all timestamps together are likelier than any single other token, a timestamp must come.
    {
        const float ts_max = *std::max_element(d.logprobs.begin() + beg, d.logprobs.end());
        float sum = 0.0f;
        for (int32_t i = beg; i < n; ++i)
            if (d.logprobs[i] > -INFINITY) sum += std::exp(d.logprobs[i] - ts_max);
        const float ts_logprob = sum > 0.0f ? std::log(sum) + ts_max : -INFINITY;
        const float text_max = *std::max_element(d.logprobs.begin(), d.logprobs.begin() + beg);
        if (ts_logprob > text_max) std::fill(d.logprobs.begin(), d.logprobs.begin() + beg, -INFINITY);
    }
    d.probs.resize(n);
    for (int32_t i = 0; i < n; ++i) d.probs[i] = logits[i] == -INFINITY ? 0.0f : std::exp(d.logprobs[i]);
    return d;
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
        std::discrete_distribution<int32_t> dist(d.probs.begin(), d.probs.end());
        t.id = dist(rng);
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

// ---------------------------------------------------------------- token times

// Relative length of the sound of a token's text, by code point.
float voice_length(const std::string& text) {
    float len = 0.0f;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t cp = c;
        size_t n = 1;
        if (c >= 0xF0 && i + 3 < text.size() + 0) n = 4, cp = c & 0x07;
        else if (c >= 0xE0) n = 3, cp = c & 0x0F;
        else if (c >= 0xC0) n = 2, cp = c & 0x1F;
        if (n > 1) {
            if (i + n > text.size()) {
                len += 1.0f;
                break;
            }
            for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        i += n;
        if (cp == ' ' || cp == 0x3000) len += 0.01f;
        else if (cp == ',' || cp == 0xFF0C || cp == 0x3001 || cp == 0xFF1B || cp == 0xFF1A) len += 2.0f;
        else if (cp == '.' || cp == '!' || cp == '?' || cp == 0x3002 || cp == 0xFF0E || cp == 0xFF01 ||
                 cp == 0xFF1F || cp == 0x2026)
            len += 3.0f;
        else if ((cp >= '0' && cp <= '9') || (cp >= 0xFF10 && cp <= 0xFF19)) len += 3.0f;
        else len += 1.0f;
    }
    return len;
}

std::vector<float> signal_energy(const float* x, int64_t n) {
    std::vector<float> e(static_cast<size_t>(n), 0.0f);
    for (int j = -kEnergyHalfWindow; j <= kEnergyHalfWindow; ++j) {
        const int64_t lo = std::max<int64_t>(0, -j), hi = std::min<int64_t>(n, n - j);
        for (int64_t i = lo; i < hi; ++i) e[i] += std::fabs(x[i + j]);
    }
    for (float& v : e) v /= (2 * kEnergyHalfWindow + 1);
    return e;
}

struct TimingState {
    int64_t t_beg = 0, t_last = 0;
    int32_t tid_last = 0;
};

int64_t cs_to_sample(int64_t t, int64_t n_samples) {
    return std::max<int64_t>(0, std::min<int64_t>(n_samples - 1, t * kSampleRate / 100));
}
int64_t sample_to_cs(int64_t s) { return 100 * s / kSampleRate; }

// Token start and end times inside a freshly cut segment: from the most
// probable timestamp at each step where it is confident, proportional
// sharing elsewhere, then moved to the edges of the voiced signal.
void token_times(Segment& seg, TimingState& ts, const Tokenizer& tok, const std::vector<float>& energy) {
    auto& tokens = seg.tokens;
    const int n = static_cast<int>(tokens.size());
    const int64_t n_samples = static_cast<int64_t>(energy.size());
    if (n == 0 || n_samples == 0) return;
    if (n == 1) {
        tokens[0].t0 = seg.t0;
        tokens[0].t1 = seg.t1;
        return;
    }
    const int32_t beg = tok.timestamp_begin();
    for (int j = 0; j < n; ++j) {
        TokenData& t = tokens[j];
        if (j == 0) {
            if (t.id == beg) {
                tokens[0].t0 = tokens[0].t1 = seg.t0;
                tokens[1].t0 = seg.t0;
                ts.t_beg = ts.t_last = seg.t0;
                ts.tid_last = beg;
            } else {
                tokens[0].t0 = ts.t_last;
            }
        }
        const int64_t tt = ts.t_beg + 2 * (t.tid - beg);
        t.vlen = voice_length(tok.bytes(t.id));
        if (t.pt > kTokenProbThreshold && t.ptsum > kTokenProbThreshold && t.tid > ts.tid_last && tt <= seg.t1) {
            if (j > 0) tokens[j - 1].t1 = tt;
            t.t0 = tt;
            ts.tid_last = t.tid;
        }
    }
    tokens[n - 2].t1 = seg.t1;
    tokens[n - 1].t0 = seg.t1;
    tokens[n - 1].t1 = seg.t1;
    ts.t_last = seg.t1;

    // Share unknown spans in proportion to the voice lengths.
    for (int p0 = 0, p1 = 0;;) {
        while (p1 < n && tokens[p1].t1 < 0) ++p1;
        if (p1 >= n) --p1;
        if (p1 > p0) {
            double psum = 0.0;
            for (int j = p0; j <= p1; ++j) psum += tokens[j].vlen;
            const double dt = static_cast<double>(tokens[p1].t1 - tokens[p0].t0);
            for (int j = p0 + 1; j <= p1; ++j) {
                const double ct = tokens[j - 1].t0 + dt * tokens[j - 1].vlen / psum;
                tokens[j - 1].t1 = static_cast<int64_t>(ct);
                tokens[j].t0 = static_cast<int64_t>(ct);
            }
        }
        ++p1;
        p0 = p1;
        if (p1 >= n) break;
    }
    for (int j = 0; j < n - 1; ++j) {
        if (tokens[j].t1 < 0) tokens[j + 1].t0 = tokens[j].t1;
        if (j > 0 && tokens[j - 1].t1 > tokens[j].t0) {
            tokens[j].t0 = tokens[j - 1].t1;
            tokens[j].t1 = std::max(tokens[j].t0, tokens[j].t1);
        }
    }

    // Move the edges of text tokens to where the signal's energy crosses half
    // its local mean. Like the reference engine, the envelope is read at the
    // time relative to the segment's start (the reference's transcripts depend
    // on it through the segment wrapping).
    const int64_t base = seg.t0;
    const int64_t hw = kSampleRate / 8;
    for (int j = 0; j < n; ++j) {
        if (tokens[j].id >= tok.eot()) continue;
        int64_t s0 = cs_to_sample(tokens[j].t0 - base, n_samples);
        int64_t s1 = cs_to_sample(tokens[j].t1 - base, n_samples);
        const int64_t ss0 = std::max<int64_t>(s0 - hw, 0), ss1 = std::min<int64_t>(s1 + hw, n_samples);
        float sum = 0.0f;
        for (int64_t k = ss0; k < ss1; ++k) sum += energy[k];
        const float thold = 0.5f * sum / static_cast<float>(ss1 - ss0);
        {
            int64_t k = s0;
            if (energy[k] > thold && j > 0) {
                while (k > 0 && energy[k] > thold) --k;
                tokens[j].t0 = sample_to_cs(k) + base;
                if (tokens[j].t0 < tokens[j - 1].t1) tokens[j].t0 = tokens[j - 1].t1;
                else s0 = k;
            } else {
                while (energy[k] < thold && k < s1) ++k;
                s0 = k;
                tokens[j].t0 = sample_to_cs(k) + base;
            }
        }
        {
            int64_t k = s1;
            if (energy[k] > thold) {
                while (k < n_samples - 1 && energy[k] > thold) ++k;
                tokens[j].t1 = sample_to_cs(k) + base;
                if (j < n - 1 && tokens[j].t1 > tokens[j + 1].t0) tokens[j].t1 = tokens[j + 1].t0;
                else s1 = k;
            } else {
                while (energy[k] < thold && k > s0) --k;
                s1 = k;
                tokens[j].t1 = sample_to_cs(k) + base;
            }
        }
    }
}

// ---------------------------------------------------------------- segment wrapping

int utf8_chars(const std::string& s) {
    int n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// Splits the last segment into pieces of at most max_len characters,
// at tokens that start a word; returns the pieces.
std::vector<Segment> wrap_segment(const Segment& seg, int max_len, const Tokenizer& tok) {
    std::vector<Segment> out;
    Segment cur = seg;
    int acc = 0;
    std::string text;
    for (int i = 0; i < static_cast<int>(cur.tokens.size()); ++i) {
        const TokenData& t = cur.tokens[static_cast<size_t>(i)];
        if (t.id >= tok.eot()) continue;
        const std::string& txt = tok.bytes(t.id);
        const int len = utf8_chars(txt);
        if (acc + len > max_len && i > 0 && !txt.empty() && txt[0] == ' ') {
            Segment head = cur;
            head.text = text;
            head.t1 = t.t0;
            head.tokens.resize(static_cast<size_t>(i));
            Segment tail;
            tail.t0 = t.t0;
            tail.t1 = seg.t1;
            tail.tokens.assign(cur.tokens.begin() + i, cur.tokens.end());
            out.push_back(std::move(head));
            cur = std::move(tail);
            acc = 0;
            text.clear();
            i = -1;
        } else {
            acc += len;
            text += txt;
        }
    }
    cur.text = text;
    out.push_back(std::move(cur));
    return out;
}

}  // namespace

Transcriber::Transcriber(const Model& model, ThreadPool& pool) : model_(model), pool_(pool) {}

namespace {

struct WindowResult {
    std::vector<TokenData> tokens;
    int seek_delta = kWindowFrames;
    float no_speech_prob = 0;
    bool no_speech = false;
    std::vector<int32_t> prompt_history;  // the history this window's prompt used
    bool empty = false;
};

class Run {
public:
    Run(const Model& model, ThreadPool& pool, const TranscribeOptions& o, const float* x, int64_t n)
        : model_(model), pool_(pool), o_(o), tok_(model), samples_(x), n_samples_(n) {}

    Transcript go();

private:
    void progress(int value) {
        value = std::clamp(value, 0, 100);
        if (o_.progress && value > last_progress_) {
            *o_.progress = value;
            last_progress_ = value;
        }
    }
    CrossCache encode_at(int seek);
    int detect_language(Transcript& t);
    WindowResult decode_window(const CrossCache& cross, int seek, int seek_end, int lang);
    void decode_temperature(const CrossCache& cross, const std::vector<int32_t>& prompt, float temperature,
                            int seek, int seek_end, std::vector<StepState>& decoders, float& no_speech_prob);
    void cut_segments(const WindowResult& w, int seek, Transcript& t);

    const Model& model_;
    ThreadPool& pool_;
    const TranscribeOptions& o_;
    Tokenizer tok_;
    const float* samples_;
    int64_t n_samples_;
    MelSpectrogram mel_;
    std::vector<float> energy_;
    std::vector<int32_t> history_;
    TimingState timing_;
    std::mt19937 rngs_[kBestOf] = {std::mt19937(0), std::mt19937(1), std::mt19937(2), std::mt19937(3),
                                   std::mt19937(4)};
    int last_progress_ = -1;
};

CrossCache Run::encode_at(int seek) {
    const std::vector<float> enc = encode_window(model_, mel_window(mel_, seek), pool_);
    check_cancel(o_);
    return compute_cross_cache(model_, enc, pool_);
}

int Run::detect_language(Transcript& t) {
    const CrossCache cross = encode_at(0);
    DecoderSequence seq(model_);
    const std::vector<float> logits = seq.feed({tok_.sot()}, cross, pool_);
    check_cancel(o_);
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

void Run::decode_temperature(const CrossCache& cross, const std::vector<int32_t>& prompt, float temperature,
                             int seek, int seek_end, std::vector<StepState>& decoders, float& no_speech_prob) {
    const int n_dec = temperature > 0.0f ? kBestOf : 1;
    std::vector<DecoderSequence> seqs;
    std::vector<std::vector<float>> last;
    for (int j = 0; j < n_dec; ++j) {
        seqs.emplace_back(model_);
        last.push_back(seqs.back().feed(prompt, cross, pool_));
        check_cancel(o_);
    }
    {
        // Probability of "no speech" from the unfiltered logits after the prompt.
        const std::vector<float>& logits = last.front();
        const float mx = *std::max_element(logits.begin(), logits.end());
        double sum = 0.0;
        for (float v : logits) sum += std::exp(v - mx);
        no_speech_prob = static_cast<float>(std::exp(logits[tok_.nosp()] - mx) / sum);
    }
    decoders.assign(static_cast<size_t>(n_dec), StepState{});
    const int n_max = model_.hp.n_text_ctx / 2 - 4;
    for (int i = 0; i < n_max; ++i) {
        bool all_done = true;
        for (int j = 0; j < n_dec; ++j) {
            StepState& st = decoders[static_cast<size_t>(j)];
            if (st.completed || st.failed) continue;
            const Distribution d = process_logits(tok_, last[static_cast<size_t>(j)].data(), st, temperature);
            st.tokens.push_back(sample(tok_, d, temperature, rngs_[j]));
            update_after_token(st, i, n_max, seek, seek_end, tok_);
            if (!st.completed && !st.failed) all_done = false;
        }
        if (all_done) break;
        for (int j = 0; j < n_dec; ++j) {
            StepState& st = decoders[static_cast<size_t>(j)];
            if (st.completed || st.failed) continue;
            last[static_cast<size_t>(j)] = seqs[static_cast<size_t>(j)].feed({st.tokens.back().id}, cross, pool_);
            check_cancel(o_);
        }
    }
}

WindowResult Run::decode_window(const CrossCache& cross, int seek, int seek_end, int lang) {
    std::vector<float> temperatures = {0.0f};
    if (o_.temperature_fallback)
        for (float t = 0.2f; t < 1.0f + 1e-3f; t += 0.2f) temperatures.push_back(t);
    std::vector<int32_t> task;
    if (tok_.multilingual())
        task = {tok_.sot(), tok_.language_token(lang), o_.translate ? tok_.translate() : tok_.transcribe()};
    else
        task = {tok_.sot()};

    WindowResult w;
    for (size_t it = 0; it < temperatures.size(); ++it) {
        const float temperature = temperatures[it];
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
        decode_temperature(cross, prompt, temperature, seek, seek_end, decoders, no_speech_prob);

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
        const bool last_try = it + 1 == temperatures.size();
        const bool rejected = best < 0 || (decoders[static_cast<size_t>(best)].avg_logprobs < kLogprobThreshold &&
                                           no_speech_prob < kNoSpeechThreshold);
        if (rejected && !last_try) continue;

        w.no_speech_prob = no_speech_prob;
        w.prompt_history = used;
        if (best < 0) {
            if (temperatures.size() > 1) {
                // Nothing usable even at the highest temperature: skip the window.
                w.empty = true;
                w.seek_delta = std::min(seek_end - seek, kWindowFrames);
                return w;
            }
            // A single greedy pass keeps what it decoded, as the reference does.
            best = 0;
        }
        const StepState& st = decoders[static_cast<size_t>(best)];
        w.tokens = st.tokens;
        w.seek_delta = st.seek_delta;
        w.no_speech = no_speech_prob > kNoSpeechThreshold && st.avg_logprobs < kLogprobThreshold;
        break;
    }
    // A window that ends with a closed segment has been used up.
    const size_t n = w.tokens.size();
    if (n >= 2 && !tok_.is_timestamp(w.tokens[n - 2].id) && w.tokens[n - 1].id > tok_.timestamp_begin())
        w.seek_delta = std::min(seek_end - seek, kWindowFrames);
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
    progress(0);
    mel_ = compute_log_mel(samples_, n_samples_, model_.mel_filters.data(), model_.hp.n_mels, pool_);
    check_cancel(o_);
    energy_ = signal_energy(samples_, n_samples_);

    int lang = 0;
    if (tok_.multilingual()) {
        if (o_.language.empty() || o_.language == "auto") {
            if (mel_.n_len_org < kMinFrames) return result;
            lang = detect_language(result);
        } else {
            lang = tok_.language_index(o_.language);
            if (lang < 0) throw std::invalid_argument("unknown language '" + o_.language + "'");
        }
        result.language = Tokenizer::language_code(lang);
    } else {
        result.language = "en";
    }

    const int seek_end = mel_.n_len_org;
    if (seek_end < kMinFrames) {
        progress(100);
        return result;
    }
    int seek = 0;
    while (seek + kMinFrames < seek_end) {
        progress(100 * seek / seek_end);
        const CrossCache cross = encode_at(seek);
        if (seek > 0 && seek + kShortTailFrames >= seek_end) history_.clear();
        const WindowResult w = decode_window(cross, seek, seek_end, lang);
        if (!w.empty) {
            std::vector<int32_t> next = w.prompt_history;
            if (!w.no_speech) {
                for (const TokenData& td : w.tokens) next.push_back(td.id);
                cut_segments(w, seek, result);
            }
            history_ = std::move(next);
        }
        seek += w.seek_delta;
    }
    progress(100);
    return result;
}

}  // namespace

namespace {

// Samples that are not finite would poison the whole spectrogram; they count as silence.
std::vector<float> finite_copy(const float* samples, int64_t n) {
    std::vector<float> out(samples, samples + n);
    for (float& v : out)
        if (!std::isfinite(v)) v = 0.0f;
    return out;
}

void map_times(const SpeechAudio& speech, Transcript& t) {
    for (Segment& seg : t.segments) {
        std::tie(seg.t0, seg.t1) = speech.segmentTimes(seg.t0, seg.t1);
        for (TokenData& td : seg.tokens) std::tie(td.t0, td.t1) = speech.tokenTimes(td.t0, td.t1);
    }
}

}  // namespace

Transcript Transcriber::run(const float* samples, int64_t n_samples, const TranscribeOptions& options) {
    if (options.vad_model.empty()) {
        const std::vector<float> clean = finite_copy(samples, n_samples);
        Run run(model_, pool_, options, clean.data(), n_samples);
        return run.go();
    }
    const SileroVad vad(options.vad_model);
    const auto probs = vad.speechProbabilities(samples, n_samples, pool_.size(), [&](int64_t, int64_t) {
        return !(options.cancel && *options.cancel != 0);
    });
    if (!probs) throw Cancelled();
    const SpeechAudio speech(samples, n_samples, speechSegments(*probs));
    Transcript t;
    if (speech.empty()) {
        // Nothing to recognise: the requested language is still the one used.
        const Tokenizer tok(model_);
        const int lang = tok.language_index(options.language);
        if (lang >= 0) t.language = Tokenizer::language_code(lang);
        if (options.progress) *options.progress = 100;
        return t;
    }
    std::vector<float> compact(static_cast<size_t>(speech.size()));
    speech.read(0, speech.size(), compact.data());
    Run run(model_, pool_, options, compact.data(), speech.size());
    t = run.go();
    map_times(speech, t);
    return t;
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
        if (words.size() > seg_first && seg_first > 0)
            words[seg_first].t0 = std::max(words[seg_first].t0, words[seg_first - 1].t1);
    }
    return words;
}

}  // namespace mvw
