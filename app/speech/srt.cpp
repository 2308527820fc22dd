/*
 * Writes cues as an SRT document, building each cue's block from its number, its times and the
 * lines cueLines collects; the WebVTT and plain text writers reuse cueLines.
 */
#include "speech/srt.h"

#include "speech/pinyin.h"

#include <QRegularExpression>

namespace vexila {

namespace {

const QString kCrlf = QStringLiteral("\r\n");

QString padded(qint64 value, int width) { return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')); }

QStringList nonBlankLines(const QString &text) {
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
  QStringList lines = text.split(lineBreak);
  lines.removeIf([](const QString &line) { return line.trimmed().isEmpty(); });
  return lines;
}

}  // namespace

// 3,723,045 ms gives 01:02:03,045; hours are not wrapped, so 360,000,000 ms prints as
// 100:00:00,000.
QString srtTime(qint64 ms) {
  return padded(ms / 3600000, 2) + u':' + padded((ms / 60000) % 60, 2) + u':' + padded((ms / 1000) % 60, 2) + u',' +
         padded(ms % 1000, 3);
}

QStringList cueLines(const Segment &cue, bool bilingual, const PinyinFunction &pinyin) {
  QStringList lines = nonBlankLines(cue.text);
  // Pinyin is asked for only when the cue text has Han characters, so the pinyin function never
  // sees purely Latin text.
  if (pinyin && hasHan(cue.text)) lines += nonBlankLines(pinyin(cue.text));
  if (bilingual && cue.translation) lines += nonBlankLines(*cue.translation);
  return lines;
}

QString toSrt(const Segments &cues, bool bilingual, const PinyinFunction &pinyin) {
  QString out;
  out.reserve(cues.size() * 96);
  for (qsizetype i = 0; i < cues.size(); ++i) {
    const Segment &cue = cues[i];
    out += QString::number(i + 1) + kCrlf;
    out += srtTime(cue.startMs) + QStringLiteral(" --> ") + srtTime(cue.endMs) + kCrlf;
    out += cueLines(cue, bilingual, pinyin).join(kCrlf);
    // The first CRLF ends the last text line; the second adds the blank line that separates SRT
    // blocks.
    out += kCrlf + kCrlf;
  }
  return out;
}

}  // namespace vexila
