// Token ids of a Whisper vocabulary: the text tokens of the model file, the
// special tokens that follow them, the language table and the timestamps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mvw {

struct Model;

class Tokenizer {
public:
    explicit Tokenizer(const Model& model);

    bool multilingual() const { return multilingual_; }
    int n_languages() const { return n_languages_; }
    int32_t n_vocab() const { return n_vocab_; }

    int32_t eot() const { return eot_; }
    int32_t sot() const { return sot_; }
    int32_t translate() const { return translate_; }
    int32_t transcribe() const { return transcribe_; }
    int32_t solm() const { return translate_ + 2; }
    int32_t prev() const { return translate_ + 3; }
    int32_t nosp() const { return translate_ + 4; }
    int32_t no_timestamps() const { return translate_ + 5; }
    int32_t timestamp_begin() const { return translate_ + 6; }
    int32_t language_token(int index) const { return sot_ + 1 + index; }

    bool is_text(int32_t id) const { return id < eot_; }
    bool is_timestamp(int32_t id) const { return id >= timestamp_begin(); }

    // Raw bytes of a text token; special tokens give "".
    const std::string& bytes(int32_t id) const;
    // A printable name for any token (special tokens in brackets).
    std::string display(int32_t id) const;

    // Language index for a code ("vi") or full name ("vietnamese"), -1 if unknown
    // or beyond what the model knows.
    int language_index(const std::string& name) const;
    static const char* language_code(int index);

private:
    const Model& model_;
    bool multilingual_;
    int n_languages_;
    int32_t n_vocab_, eot_, sot_, translate_, transcribe_;
};

}  // namespace mvw
