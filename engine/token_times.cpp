/*
 * Assigns start and end times, in centiseconds, to the tokens of a segment, splits long segments
 * at word starts, and supplies the amplitude envelope that the timing reads block by block.
 * token_times works in three passes: confident timestamp tokens fix token starts, spans still
 * unknown are shared out by voice_length, and then each text token's edges move to where the
 * envelope crosses half its local mean. TimingState carries the time base and the last accepted
 * timestamp from one call to the next, so segments are timed in order. wrap_segment then cuts at
 * the times that pass produced.
 */
#include "token_times.h"

#include <algorithm>
#include <cmath>

#include "audio_source.h"
#include "mel.h"
#include "tokenizer.h"

namespace mvw {

namespace {

// A timestamp is used only when both pt and ptsum exceed this.
constexpr float kTokenProbThreshold = 0.01f;
// The envelope averages 65 samples: 32 on each side plus the centre.
constexpr int kEnergyHalfWindow = 32;
// The envelope cache holds blocks of 4096 samples, and at most 256 of them before the whole cache
// is dropped.
constexpr int64_t kEnvelopeBlock = 4096;
constexpr size_t kMaxEnvelopeBlocks = 256;

// Relative length of the sound of a token's text, by code point.
float voice_length(const std::string& text) {
    float len = 0.0f;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t cp = c;
        size_t n = 1;
        // Reads the UTF-8 lead byte to get the sequence length and the lead's payload bits. Any
        // byte below 0xC0, including a stray continuation byte, counts as one code point.
        if (c >= 0xF0)
            n = 4, cp = c & 0x07;
        else if (c >= 0xE0)
            n = 3, cp = c & 0x0F;
        else if (c >= 0xC0)
            n = 2, cp = c & 0x1F;
        if (n > 1) {
            // A sequence cut short by the end of the string counts as one ordinary character and
            // ends the scan.
            if (i + n > text.size()) {
                len += 1.0f;
                break;
            }
            for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        // Spaces weigh almost nothing, commas and the listed code points 2, sentence-ending marks
        // and digits 3, and anything else 1. For example, " ok." gives 0.01 + 1 + 1 + 3 = 5.01.
        i += n;
        if (cp == ' ' || cp == 0x3000)
            len += 0.01f;
        else if (cp == ',' || cp == 0xFF0C || cp == 0x3001 || cp == 0xFF1B || cp == 0xFF1A)
            len += 2.0f;
        else if (cp == '.' || cp == '!' || cp == '?' || cp == 0x3002 || cp == 0xFF0E || cp == 0xFF01 || cp == 0xFF1F ||
                 cp == 0x2026)
            len += 3.0f;
        else if ((cp >= '0' && cp <= '9') || (cp >= 0xFF10 && cp <= 0xFF19))
            len += 3.0f;
        else
            len += 1.0f;
    }
    return len;
}

// Converts centiseconds to a sample index, clamped to [0, n_samples - 1]. For example, 150 cs is
// 1.5 seconds of samples. The clamp keeps envelope reads inside the audio even for times outside
// it. sample_to_cs truncates.
int64_t cs_to_sample(int64_t t, int64_t n_samples) {
    return std::max<int64_t>(0, std::min<int64_t>(n_samples - 1, t * kSampleRate / 100));
}
int64_t sample_to_cs(int64_t s) { return 100 * s / kSampleRate; }

}  // namespace

void token_times(Segment& seg, TimingState& ts, const Tokenizer& tok, const SignalEnvelope& energy) {
    auto& tokens = seg.tokens;
    const int n = static_cast<int>(tokens.size());
    const int64_t n_samples = energy.size();
    // An empty segment or empty audio leaves every time untouched.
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
            // A leading timestamp-begin token restarts the time base at the segment start. It
            // takes a zero-length span, and the next token starts there.
            if (t.id == beg) {
                tokens[0].t0 = tokens[0].t1 = seg.t0;
                tokens[1].t0 = seg.t0;
                ts.t_beg = ts.t_last = seg.t0;
                ts.tid_last = beg;
            } else {
                // Otherwise the first token starts where the previous segment ended.
                tokens[0].t0 = ts.t_last;
            }
        }
        // Timestamp tokens are 2 cs apart, so tid = beg + 15 gives t_beg + 30.
        const int64_t tt = ts.t_beg + 2 * (t.tid - beg);
        t.vlen = voice_length(tok.bytes(t.id));
        // The time is accepted only when it is confident, later than the last accepted timestamp
        // and not past the segment end. It then ends the previous token and starts this one. A t1
        // that stays negative marks an end that the sharing pass below fills in.
        if (t.pt > kTokenProbThreshold && t.ptsum > kTokenProbThreshold && t.tid > ts.tid_last && tt <= seg.t1) {
            if (j > 0) tokens[j - 1].t1 = tt;
            t.t0 = tt;
            ts.tid_last = t.tid;
        }
    }
    // The last token is pinned to a zero-length span at the segment end, and the one before it
    // ends there. t_last hands that end to the next segment.
    tokens[n - 2].t1 = seg.t1;
    tokens[n - 1].t0 = seg.t1;
    tokens[n - 1].t1 = seg.t1;
    ts.t_last = seg.t1;

    // Share unknown spans in proportion to the voice lengths.
    for (int p0 = 0, p1 = 0;;) {
        while (p1 < n && tokens[p1].t1 < 0) ++p1;
        // Each pass takes p1 as the first token from p0 on with a known end (or the last token).
        // It spreads tokens[p1].t1 - tokens[p0].t0 over p0..p1 by vlen. For example, with t0 =
        // 100, an end of 160 and vlens 1, 2 and 3, the cuts fall at 110 and 130, so the three
        // tokens get 10, 20 and 30 cs.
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
        // The next span starts just after this one's known end.
        ++p1;
        p0 = p1;
        if (p1 >= n) break;
    }
    // Keeps each token from starting before the previous one ends, and stretches its end if needed
    // so that t1 >= t0.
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
    // An eighth of a second of context on each side goes into the local mean.
    const int64_t hw = kSampleRate / 8;
    for (int j = 0; j < n; ++j) {
        // Only text tokens move. Eot and the special ids after it keep their times.
        if (tokens[j].id >= tok.eot()) continue;
        int64_t s0 = cs_to_sample(tokens[j].t0 - base, n_samples);
        int64_t s1 = cs_to_sample(tokens[j].t1 - base, n_samples);
        const int64_t ss0 = std::max<int64_t>(s0 - hw, 0), ss1 = std::min<int64_t>(s1 + hw, n_samples);
        float sum = 0.0f;
        for (int64_t k = ss0; k < ss1; ++k) sum += energy[k];
        // The threshold is half the mean envelope over the token plus its context.
        const float thold = 0.5f * sum / static_cast<float>(ss1 - ss0);
        {
            int64_t k = s0;
            // If the start is already loud, it walks left to where the level drops (never for the
            // first token). If it is quiet, it walks right to where the level rises, but no
            // further than s1.
            if (energy[k] > thold && j > 0) {
                while (k > 0 && energy[k] > thold) --k;
                tokens[j].t0 = sample_to_cs(k) + base;
                // The start is clamped to the previous token's end. s0 then stays put, so the end
                // search is bounded by the old start.
                if (tokens[j].t0 < tokens[j - 1].t1)
                    tokens[j].t0 = tokens[j - 1].t1;
                else
                    s0 = k;
            } else {
                while (energy[k] < thold && k < s1) ++k;
                s0 = k;
                tokens[j].t0 = sample_to_cs(k) + base;
            }
        }
        {
            int64_t k = s1;
            // The end is handled the same way in mirror image. Walking left stops at s0, so t1
            // never falls below t0, and walking right is clamped to the next token's start.
            if (energy[k] > thold) {
                while (k < n_samples - 1 && energy[k] > thold) ++k;
                tokens[j].t1 = sample_to_cs(k) + base;
                if (j < n - 1 && tokens[j].t1 > tokens[j + 1].t0)
                    tokens[j].t1 = tokens[j + 1].t0;
                else
                    s1 = k;
            } else {
                while (energy[k] < thold && k > s0) --k;
                s1 = k;
                tokens[j].t1 = sample_to_cs(k) + base;
            }
        }
    }
}

namespace {

// Counts the bytes that are not UTF-8 continuation bytes, which gives the number of code points.
int utf8_chars(const std::string& s) {
    int n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace

std::vector<Segment> wrap_segment(const Segment& seg, int max_len, const Tokenizer& tok) {
    std::vector<Segment> out;
    Segment cur = seg;
    int acc = 0;
    std::string text;
    for (int i = 0; i < static_cast<int>(cur.tokens.size()); ++i) {
        const TokenData& t = cur.tokens[static_cast<size_t>(i)];
        // Special tokens add no length but stay in the piece's token list.
        if (t.id >= tok.eot()) continue;
        const std::string& txt = tok.bytes(t.id);
        const int len = utf8_chars(txt);
        // A cut goes before a token that begins with a space when adding that token would pass
        // max_len. i > 0 keeps at least one token in each piece, so a single word longer than
        // max_len stays whole. For example, with max_len 10, " hello" (6) plus " world" (6) gives
        // 12, so " world" starts a new piece.
        if (acc + len > max_len && i > 0 && !txt.empty() && txt[0] == ' ') {
            Segment head = cur;
            head.text = text;
            // The head ends where the cut token starts, and the tail runs to the original segment
            // end.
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
            // Restarts the scan on the tail, whose index 0 is the cut token, with a fresh count.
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

SignalEnvelope::SignalEnvelope(const AudioSource& audio) : audio_(audio), size_(audio.size()) {}

// For example, i = 5000 reads block 1 at offset 904. The value is copied out, so a later cache
// clear does not touch it.
float SignalEnvelope::operator[](int64_t i) const {
    return block(i / kEnvelopeBlock)[static_cast<size_t>(i % kEnvelopeBlock)];
}

const std::vector<float>& SignalEnvelope::block(int64_t index) const {
    const auto found = blocks_.find(index);
    if (found != blocks_.end()) return found->second;
    // When the cache is full, every block is dropped at once. References that block() returned
    // earlier are then no longer valid.
    if (blocks_.size() >= kMaxEnvelopeBlocks) blocks_.clear();
    const int64_t first = index * kEnvelopeBlock;
    // The last block may be shorter than 4096.
    const int64_t n = std::min(kEnvelopeBlock, size_ - first);
    // 32 extra samples on each side give every sample of the block its full window.
    std::vector<float> x(static_cast<size_t>(n + 2 * kEnergyHalfWindow));
    audio_.read(first - kEnergyHalfWindow, static_cast<int64_t>(x.size()), x.data());
    // Samples outside the audio read as 0 and add nothing, so every value is
    // the same sum, in the same order, as over the audio alone.
    std::vector<float> e(static_cast<size_t>(n), 0.0f);
    // e[i] sums |x| over x[i..i+64], the 65 samples centred on first + i, before being divided by
    // 65.
    for (int j = 0; j <= 2 * kEnergyHalfWindow; ++j)
        for (int64_t i = 0; i < n; ++i) e[static_cast<size_t>(i)] += std::fabs(x[static_cast<size_t>(i + j)]);
    for (float& v : e) v /= (2 * kEnergyHalfWindow + 1);
    return blocks_.emplace(index, std::move(e)).first->second;
}

}  // namespace mvw
