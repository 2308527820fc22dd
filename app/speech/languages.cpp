/*
 * Holds two fixed tables of language codes with Vietnamese names, each built once on first use, a
 * name lookup across both, and a file-name test for translation support.
 */
#include "speech/languages.h"

namespace vexila {

const QList<Language> &commonLanguages() {
  // The order is the display order; "vi" comes first and "auto" second.
  static const QList<Language> languages = {
      {"vi", "Tiếng Việt"}, {"auto", "Tự nhận diện"}, {"en", "Tiếng Anh"},  {"zh", "Tiếng Trung"},
      {"ja", "Tiếng Nhật"}, {"ko", "Tiếng Hàn"},      {"th", "Tiếng Thái"},
  };
  return languages;
}

const QList<Language> &furtherLanguages() {
  static const QList<Language> languages = {
      {"fr", "Tiếng Pháp"},       {"de", "Tiếng Đức"},     {"es", "Tiếng Tây Ban Nha"}, {"pt", "Tiếng Bồ Đào Nha"},
      {"it", "Tiếng Ý"},          {"ru", "Tiếng Nga"},     {"id", "Tiếng Indonesia"},   {"ms", "Tiếng Mã Lai"},
      {"tl", "Tiếng Tagalog"},    {"km", "Tiếng Khmer"},   {"lo", "Tiếng Lào"},         {"my", "Tiếng Miến Điện"},
      {"hi", "Tiếng Hindi"},      {"bn", "Tiếng Bengal"},  {"ta", "Tiếng Tamil"},       {"ar", "Tiếng Ả Rập"},
      {"tr", "Tiếng Thổ Nhĩ Kỳ"}, {"fa", "Tiếng Ba Tư"},   {"he", "Tiếng Do Thái"},     {"nl", "Tiếng Hà Lan"},
      {"pl", "Tiếng Ba Lan"},     {"uk", "Tiếng Ukraina"}, {"cs", "Tiếng Séc"},         {"sv", "Tiếng Thụy Điển"},
      {"da", "Tiếng Đan Mạch"},   {"no", "Tiếng Na Uy"},   {"fi", "Tiếng Phần Lan"},    {"el", "Tiếng Hy Lạp"},
      {"hu", "Tiếng Hungary"},    {"ro", "Tiếng Romania"}, {"yue", "Tiếng Quảng Đông"},
  };
  return languages;
}

QString languageName(const QString &code) {
  // The common group is searched first and the first match wins; an unlisted code such as "xx" is
  // returned unchanged.
  for (const auto *group : {&commonLanguages(), &furtherLanguages()}) {
    for (const Language &language : *group) {
      if (language.code == code) return language.name;
    }
  }
  return code;
}

bool canTranslate(const QString &modelFile) {
  // A case-sensitive substring test: "ggml-large-v3-turbo-q5_0.bin" gives false, and
  // "ggml-small-q5_1.bin" gives true.
  return !modelFile.contains(QStringLiteral("turbo")) && !modelFile.contains(QStringLiteral("phowhisper"));
}

}  // namespace vexila
