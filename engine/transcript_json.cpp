/*
 * Builds the ordered JSON object for a finished transcript: segment times and texts, optional
 * per-token detail, grouped words from group_words, the two timing figures and the detected
 * language. Segment texts and word texts each pass through their own Utf8Carry, so a UTF-8
 * character split across pieces is emitted whole in the later piece. Centisecond times are scaled
 * to milliseconds. dump_json serialises compactly and replaces invalid UTF-8 instead of throwing.
 */
#include "transcript_json.h"

#include "decoding.h"
#include "model_file.h"
#include "tokenizer.h"

namespace mvw {

namespace {

// Length of the incomplete UTF-8 sequence at the end of s (0 if complete).
size_t incomplete_tail(const std::string& s) {
    const size_t n = s.size();
    // Looks back at most three bytes, since a lead byte has at most three continuation bytes; e.g.
    // a string ending in the bytes E2 82 finds the lead at back 2, which needs 3, so 2 is
    // returned.
    for (size_t back = 1; back <= 3 && back <= n; ++back) {
        const unsigned char c = static_cast<unsigned char>(s[n - back]);
        if ((c & 0xC0) == 0x80) continue;  // continuation byte: keep looking for the lead
        size_t need = 1;
        if ((c & 0xE0) == 0xC0)
            need = 2;
        else if ((c & 0xF0) == 0xE0)
            need = 3;
        else if ((c & 0xF8) == 0xF0)
            need = 4;
        // The first non-continuation byte decides: the tail is incomplete only if its sequence
        // needs more bytes than are present; ASCII gives need 1 and so 0.
        return need > back ? back : 0;
    }
    return 0;
}

// Joins byte pieces into texts that end on whole characters: a character
// split across pieces goes to the piece where it completes.
class Utf8Carry {
public:
    std::string take(const std::string& bytes) {
        std::string s = pending_ + bytes;
        const size_t tail = incomplete_tail(s);
        // The incomplete tail waits for the next call; bytes still pending after the last piece
        // are never emitted.
        pending_ = s.substr(s.size() - tail);
        s.resize(s.size() - tail);
        return s;
    }

private:
    std::string pending_;
};

// Centiseconds to milliseconds.
int64_t ms(int64_t cs) { return cs * 10; }

}  // namespace

nlohmann::ordered_json transcript_json(const Transcript& t, const Model& model, int64_t load_ms, int64_t run_ms,
                                       bool full) {
    using json = nlohmann::ordered_json;
    const Tokenizer tok(model);
    json segments = json::array();
    Utf8Carry seg_text;
    for (const Segment& seg : t.segments) {
        json js = {{"startMs", ms(seg.t0)}, {"endMs", ms(seg.t1)}, {"text", seg_text.take(seg.text)}};
        if (full) {
            json tokens = json::array();
            for (const TokenData& td : seg.tokens) {
                // Only text and timestamp tokens are listed; every other kind is dropped.
                if (!tok.is_text(td.id) && !tok.is_timestamp(td.id)) continue;
                tokens.push_back(
                    {{"id", td.id}, {"text", tok.display(td.id)}, {"p", td.p}, {"t0", ms(td.t0)}, {"t1", ms(td.t1)}});
            }
            js["tokens"] = std::move(tokens);
        }
        segments.push_back(std::move(js));
    }
    json words = json::array();
    Utf8Carry word_text;
    for (const Word& w : group_words(t, model)) {
        std::string text = word_text.take(w.text);
        // A word whose bytes are all held back as an unfinished character gets no entry; its bytes
        // join the next word.
        if (text.empty()) continue;
        words.push_back({{"s", ms(w.t0)}, {"e", ms(w.t1)}, {"t", std::move(text)}});
    }
    json out = {{"segments", std::move(segments)}, {"words", std::move(words)}, {"loadMs", load_ms}, {"runMs", run_ms}};
    // An empty language string becomes JSON null rather than "".
    out["lang"] = t.language.empty() ? json(nullptr) : json(t.language);
    if (full && !t.language_probs.empty()) out["langProbs"] = t.language_probs;
    return out;
}

nlohmann::ordered_json error_json(const std::string& message) { return {{"error", message}}; }

std::string dump_json(const nlohmann::ordered_json& j) {
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace mvw
