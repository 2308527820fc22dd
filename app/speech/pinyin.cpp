/*
 * Converts Chinese subtitle text to a pinyin line. Each run of Han characters goes through ICU's
 * Han-Latin transliterator, other characters pass through with Chinese punctuation mapped to
 * ASCII, and tidy then fixes the spacing. toPinyin serialises every call behind one mutex, which
 * guards both the shared transliterator and a result cache keyed by the input text.
 */
#include "speech/pinyin.h"

#include <QHash>
#include <QRegularExpression>

#include <memory>
#include <mutex>
#include <unicode/translit.h>
#include <unicode/unistr.h>

namespace vexila {

namespace {

// The cache is emptied when it would grow past this many entries.
constexpr qsizetype kCacheLimit = 4000;

// Tests single UTF-16 units, so characters outside the Basic Multilingual Plane, which arrive as
// surrogate pairs, never count as Han.
bool isHan(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF);
}

QString latinPunctuation(QChar c) {
  switch (c.unicode()) {
    case u'，':
    case u'、':
      return QStringLiteral(",");
    case u'。':
      return QStringLiteral(".");
    case u'？':
      return QStringLiteral("?");
    case u'！':
      return QStringLiteral("!");
    case u'：':
      return QStringLiteral(":");
    case u'；':
      return QStringLiteral(";");
    case u'“':
    case u'”':
    case u'《':
    case u'》':
      return QStringLiteral("\"");
    case u'‘':
    case u'’':
      return QStringLiteral("'");
    case u'（':
      return QStringLiteral("(");
    case u'）':
      return QStringLiteral(")");
    case u'～':
      return QStringLiteral("~");
    default:
      return QString(c);  // "…" among them: it stays as it is
  }
}

class Converter {
 public:
  Converter() {
    UErrorCode status = U_ZERO_ERROR;
    _hanLatin.reset(icu::Transliterator::createInstance("Han-Latin", UTRANS_FORWARD, status));
    // When ICU cannot build the transliterator, the pointer stays null and every Han run later
    // yields an empty string instead of failing.
    if (U_FAILURE(status)) _hanLatin.reset();
  }

  // Tone-marked syllables of one run of Han characters, separated by single spaces.
  // A character that has no reading contributes nothing.
  QString syllables(const QString &run) {
    if (!_hanLatin) return {};
    icu::UnicodeString text(reinterpret_cast<const UChar *>(run.utf16()), int32_t(run.size()));
    _hanLatin->transliterate(text);
    QString out(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
    out.removeIf([](QChar c) { return isHan(c); });
    return out;
  }

 private:
  std::unique_ptr<icu::Transliterator> _hanLatin;
};

QString tidy(QString line) {
  static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
  static const QRegularExpression spaceBeforeMark(QStringLiteral(u" ([,.?!:;)…~])"));
  static const QRegularExpression glued(QStringLiteral(u"([,.?!:;])(?=[^\\s0-9\"')\\]…,.?!:;])"),
                                        QRegularExpression::UseUnicodePropertiesOption);
  static const QRegularExpression spaceAfterOpening(QStringLiteral("(^|\\s)([(\"]) "),
                                                    QRegularExpression::UseUnicodePropertiesOption);
  // The passes run in this order. For 你好，世界 with syllables "nǐ hǎo" and "shì jiè", convert builds
  // " nǐ hǎo , shì jiè ". The space before the comma goes, no space is added since one already
  // follows, and trimming gives "nǐ hǎo, shì jiè".
  line.replace(spaces, QStringLiteral(" "));
  line.replace(spaceBeforeMark, QStringLiteral("\\1"));
  // No space is inserted before digits, so "3.5" and "1,000" stay whole; none goes before closing
  // quotes, brackets or further marks either.
  line.replace(glued, QStringLiteral("\\1 "));
  line = line.trimmed();
  // （你好） arrives here as "( nǐ hǎo)" and becomes "(nǐ hǎo)". Only a bracket or quote at the line
  // start or after a space counts as opening.
  line.replace(spaceAfterOpening, QStringLiteral("\\1\\2"));
  return line;
}

QString convert(const QString &text, Converter &converter) {
  QString out;
  qsizetype i = 0;
  while (i < text.size()) {
    if (!isHan(text[i])) {
      out += latinPunctuation(text[i++]);
      continue;
    }
    const qsizetype runStart = i;
    while (i < text.size() && isHan(text[i])) ++i;
    // Each run is padded with spaces on both sides so its syllables never fuse with neighbouring
    // Latin text; tidy removes the surplus.
    out += u' ' + converter.syllables(text.mid(runStart, i - runStart)) + u' ';
  }
  return tidy(out);
}

}  // namespace

bool hasHan(const QString &text) { return std::any_of(text.begin(), text.end(), isHan); }

bool isChineseCode(const QString &code) { return code == QStringLiteral("zh") || code == QStringLiteral("yue"); }

QString toPinyin(const QString &text) {
  // The statics are built once on first use; the lock means only one thread uses the
  // transliterator at a time.
  static std::mutex mutex;
  static Converter converter;
  static QHash<QString, QString> cache;
  const std::lock_guard lock(mutex);
  if (const auto hit = cache.constFind(text); hit != cache.cend()) return *hit;
  const QString line = convert(text, converter);
  // The cache is dropped whole rather than evicted entry by entry, so it holds at most 4001
  // entries and later calls convert afresh.
  if (cache.size() > kCacheLimit) cache.clear();
  cache.insert(text, line);
  return line;
}

}  // namespace vexila
