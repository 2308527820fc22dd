/*
 * Maps subtitle formats to and from their names through one table, and writes cues as WebVTT,
 * plain text or JSON. The WebVTT and text writers take their lines from cueLines, so their pinyin
 * and translation rules match SRT. The JSON writer builds its own fields and pairs each cue's
 * display words with the word times from cueWordTimes.
 */
#include "speech/subtitle_formats.h"

#include "core/json_read.h"
#include "speech/pinyin.h"
#include "speech/transcript.h"

#include <algorithm>
#include <array>

namespace vexila {

namespace {

// The table order is the order subtitleFormatNames returns; a format left out would have neither a
// name nor a parse.
constexpr std::array kFormats = {
    std::pair{SubtitleFormat::srt, "srt"},   std::pair{SubtitleFormat::vtt, "vtt"},
    std::pair{SubtitleFormat::ass, "ass"},   std::pair{SubtitleFormat::txt, "txt"},
    std::pair{SubtitleFormat::json, "json"},
};

// Same fields as SRT with a full stop before the milliseconds: 3,723,045 ms becomes 01:02:03.045.
QString vttTime(qint64 ms) { return srtTime(ms).replace(u',', u'.'); }

// WebVTT reads markup in cue text: the three characters that start it are written as references.
QString vttEscaped(QString line) {
  // "&" is replaced first so that the ampersands of the inserted references are not escaped again;
  // "a<b" becomes "a&lt;b".
  return line.replace(u'&', QStringLiteral("&amp;"))
      .replace(u'<', QStringLiteral("&lt;"))
      .replace(u'>', QStringLiteral("&gt;"));
}

}  // namespace

QString subtitleFormatName(SubtitleFormat format) {
  for (const auto &[value, name] : kFormats)
    if (value == format) return QString::fromLatin1(name);
  return {};
}

std::optional<SubtitleFormat> subtitleFormatNamed(const QString &name) {
  for (const auto &[value, known] : kFormats)
    if (name == QLatin1String(known)) return value;
  return std::nullopt;
}

QStringList subtitleFormatNames() {
  QStringList names;
  for (const auto &[value, name] : kFormats) names.append(QString::fromLatin1(name));
  return names;
}

QString toVtt(const Segments &cues, bool bilingual, const PinyinFunction &pinyin) {
  QString out = QStringLiteral("WEBVTT\n\n");
  for (qsizetype i = 0; i < cues.size(); ++i) {
    const Segment &cue = cues[i];
    out += QString::number(i + 1) + u'\n';
    out += vttTime(cue.startMs) + QStringLiteral(" --> ") + vttTime(cue.endMs) + u'\n';
    for (const QString &line : cueLines(cue, bilingual, pinyin)) out += vttEscaped(line) + u'\n';
    out += u'\n';
  }
  return out;
}

QString toPlainText(const Segments &cues, bool bilingual, const PinyinFunction &pinyin) {
  QList<QStringList> blocks;
  for (const Segment &cue : cues) blocks.append(cueLines(cue, bilingual, pinyin));
  // While every cue gives at most one line, the cues are written one per line. As soon as any cue
  // gives two or more, a blank line separates every cue block in the whole file.
  const bool paragraphs =
      std::any_of(blocks.cbegin(), blocks.cend(), [](const QStringList &b) { return b.size() > 1; });
  QString out;
  for (const QStringList &block : blocks) {
    // A cue whose lines were all blank is skipped without adding an empty paragraph.
    if (block.isEmpty()) continue;
    if (paragraphs && !out.isEmpty()) out += u'\n';
    out += block.join(u'\n') + u'\n';
  }
  return out;
}

QString toSubtitleJson(const Segments &cues, const Segments &words, bool bilingual, const PinyinFunction &pinyin) {
  Json list = Json::array();
  for (const Segment &cue : cues) {
    Json item = Json::object();
    item["startMs"] = cue.startMs;
    item["endMs"] = cue.endMs;
    item["text"] = cue.text.toStdString();
    if (pinyin && hasHan(cue.text)) item["pinyin"] = pinyin(cue.text).toStdString();
    // An empty translation gets no field at all.
    if (bilingual && cue.translation && !cue.translation->isEmpty())
      item["translation"] = cue.translation->toStdString();
    const QStringList shown = displayWords(cue.text);
    const QList<WordTime> times = cueWordTimes(cue, words);
    Json wordList = Json::array();
    // Words and times are paired by position and cut to the shorter list, so a count mismatch
    // drops the trailing words instead of failing.
    for (qsizetype i = 0; i < shown.size() && i < times.size(); ++i)
      wordList.push_back({{"startMs", times[i].start}, {"endMs", times[i].end}, {"text", shown[i].toStdString()}});
    item["words"] = std::move(wordList);
    list.push_back(std::move(item));
  }
  Json document = Json::object();
  document["cues"] = std::move(list);
  // Pretty-printed with two-space indents and a final newline.
  return QString::fromStdString(document.dump(2)) + u'\n';
}

}  // namespace vexila
