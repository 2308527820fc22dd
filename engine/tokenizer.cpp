/*
 * Derives the special-token ids of a Whisper vocabulary from the model's vocabulary size, and maps
 * ids to text and to printable names. Text ids run below eot. Sot follows, then the language
 * tokens, while the block starting at translate is counted back from the end of the vocabulary, so
 * the last 1501 ids are timestamps. A vocabulary of 51865 or more ids counts as multilingual,
 * which moves eot up by one and enables the language table. Token text is read from the model's
 * vocab strings, held by reference, so the Model must outlive the Tokenizer.
 */
#include "tokenizer.h"

#include "model_file.h"

namespace mvw {

namespace {

struct Language {
    const char* code;
    const char* name;
};

// Order matters: entry i belongs to language token sot + 1 + i.
constexpr Language kLanguages[] = {
    {"en", "english"},        {"zh", "chinese"},       {"de", "german"},    {"es", "spanish"},    {"ru", "russian"},
    {"ko", "korean"},         {"fr", "french"},        {"ja", "japanese"},  {"pt", "portuguese"}, {"tr", "turkish"},
    {"pl", "polish"},         {"ca", "catalan"},       {"nl", "dutch"},     {"ar", "arabic"},     {"sv", "swedish"},
    {"it", "italian"},        {"id", "indonesian"},    {"hi", "hindi"},     {"fi", "finnish"},    {"vi", "vietnamese"},
    {"he", "hebrew"},         {"uk", "ukrainian"},     {"el", "greek"},     {"ms", "malay"},      {"cs", "czech"},
    {"ro", "romanian"},       {"da", "danish"},        {"hu", "hungarian"}, {"ta", "tamil"},      {"no", "norwegian"},
    {"th", "thai"},           {"ur", "urdu"},          {"hr", "croatian"},  {"bg", "bulgarian"},  {"lt", "lithuanian"},
    {"la", "latin"},          {"mi", "maori"},         {"ml", "malayalam"}, {"cy", "welsh"},      {"sk", "slovak"},
    {"te", "telugu"},         {"fa", "persian"},       {"lv", "latvian"},   {"bn", "bengali"},    {"sr", "serbian"},
    {"az", "azerbaijani"},    {"sl", "slovenian"},     {"kn", "kannada"},   {"et", "estonian"},   {"mk", "macedonian"},
    {"br", "breton"},         {"eu", "basque"},        {"is", "icelandic"}, {"hy", "armenian"},   {"ne", "nepali"},
    {"mn", "mongolian"},      {"bs", "bosnian"},       {"kk", "kazakh"},    {"sq", "albanian"},   {"sw", "swahili"},
    {"gl", "galician"},       {"mr", "marathi"},       {"pa", "punjabi"},   {"si", "sinhala"},    {"km", "khmer"},
    {"sn", "shona"},          {"yo", "yoruba"},        {"so", "somali"},    {"af", "afrikaans"},  {"oc", "occitan"},
    {"ka", "georgian"},       {"be", "belarusian"},    {"tg", "tajik"},     {"sd", "sindhi"},     {"gu", "gujarati"},
    {"am", "amharic"},        {"yi", "yiddish"},       {"lo", "lao"},       {"uz", "uzbek"},      {"fo", "faroese"},
    {"ht", "haitian creole"}, {"ps", "pashto"},        {"tk", "turkmen"},   {"nn", "nynorsk"},    {"mt", "maltese"},
    {"sa", "sanskrit"},       {"lb", "luxembourgish"}, {"my", "myanmar"},   {"bo", "tibetan"},    {"tl", "tagalog"},
    {"mg", "malagasy"},       {"as", "assamese"},      {"tt", "tatar"},     {"haw", "hawaiian"},  {"ln", "lingala"},
    {"ha", "hausa"},          {"ba", "bashkir"},       {"jw", "javanese"},  {"su", "sundanese"},  {"yue", "cantonese"},
};
// The table has 100 entries.
constexpr int kTableSize = sizeof(kLanguages) / sizeof(kLanguages[0]);

// Ids after the text vocabulary: eot, sot, languages, translate, transcribe,
// solm, prev, nosp, notimestamps, then 1501 timestamps.
constexpr int32_t kTimestampCount = 1501;
constexpr int32_t kTextTokensEnglish = 50256;

}  // namespace

Tokenizer::Tokenizer(const Model& model) : model_(model) {
    n_vocab_ = model.hp.n_vocab;
    multilingual_ = n_vocab_ >= 51865;
    const int32_t text = kTextTokensEnglish + (multilingual_ ? 1 : 0);
    eot_ = text;
    sot_ = text + 1;
    // Translate, transcribe and four more special ids sit just before the 1501 timestamps, so
    // timestamp_begin() = n_vocab - 1501. For example, with n_vocab 51865 this gives eot 50257,
    // sot 50258, translate 50358 and timestamp_begin 50364.
    translate_ = n_vocab_ - kTimestampCount - 6;
    transcribe_ = translate_ + 1;
    // The languages are the ids strictly between sot and translate: 99 for n_vocab 51865, 100 for
    // 51866, and none for a vocabulary that is not multilingual.
    n_languages_ = multilingual_ ? translate_ - sot_ - 1 : 0;
}

const std::string& Tokenizer::bytes(int32_t id) const {
    // The empty string is static, so the returned reference stays valid for every caller.
    static const std::string empty;
    // Negative ids, special ids and ids past the stored vocab all give "".
    if (id < 0 || id >= eot_ || id >= static_cast<int32_t>(model_.vocab.size())) return empty;
    return model_.vocab[static_cast<size_t>(id)];
}

std::string Tokenizer::display(int32_t id) const {
    if (is_text(id)) return bytes(id);
    if (id == eot_) return "[_EOT_]";
    if (id == sot_) return "[_SOT_]";
    // Language ids are named by their table code, and an index past the table gives an empty code.
    if (id > sot_ && id < translate_) return std::string("[_LANG_") + language_code(id - sot_ - 1) + "]";
    if (id == translate_) return "[_TRANSLATE_]";
    if (id == transcribe_) return "[_TRANSCRIBE_]";
    if (id == solm()) return "[_SOLM_]";
    if (id == prev()) return "[_PREV_]";
    if (id == nosp()) return "[_NOSP_]";
    if (id == no_timestamps()) return "[_NOT_]";
    // Every id not matched above gets a timestamp label, such as timestamp_begin() + 15 giving
    // "[_TT_15]". This includes ids at or beyond n_vocab.
    return "[_TT_" + std::to_string(id - timestamp_begin()) + "]";
}

int Tokenizer::language_index(const std::string& name) const {
    // The match is exact and case-sensitive, on either the code or the name. Only the first
    // n_languages entries are searched, so with 99 languages the last table entry is never found.
    for (int i = 0; i < kTableSize && i < n_languages_; ++i)
        if (name == kLanguages[i].code || name == kLanguages[i].name) return i;
    return -1;
}

// Static, so it is bounded by the table and not by any model's language count.
const char* Tokenizer::language_code(int index) {
    return index >= 0 && index < kTableSize ? kLanguages[index].code : "";
}

}  // namespace mvw
