#include "speech/srt.h"

#include "speech/pinyin.h"

#include <QRegularExpression>

namespace vexila {

namespace {

const QString kCrlf = QStringLiteral("\r\n");

QString padded(qint64 value, int width) { return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')); }

// The lines of a text joined by CRLF. Blank lines are left out: a blank line ends an SRT block,
// so one inside a cue would cut the cue short for every reader.
QString blockLines(const QString &text) {
  if (!text.contains(u'\n') && !text.contains(u'\r')) return text;
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
  QStringList lines = text.split(lineBreak);
  lines.removeIf([](const QString &line) { return line.trimmed().isEmpty(); });
  return lines.join(kCrlf);
}

}  // namespace

QString srtTime(qint64 ms) {
  return padded(ms / 3600000, 2) + u':' + padded((ms / 60000) % 60, 2) + u':' + padded((ms / 1000) % 60, 2) + u',' +
         padded(ms % 1000, 3);
}

QString toSrt(const Segments &cues, bool bilingual, const PinyinFunction &pinyin) {
  QString out;
  out.reserve(cues.size() * 96);
  for (qsizetype i = 0; i < cues.size(); ++i) {
    const Segment &cue = cues[i];
    out += QString::number(i + 1) + kCrlf;
    out += srtTime(cue.startMs) + QStringLiteral(" --> ") + srtTime(cue.endMs) + kCrlf;
    out += blockLines(cue.text);
    if (pinyin && hasHan(cue.text)) out += kCrlf + blockLines(pinyin(cue.text));
    if (bilingual && cue.translation && !cue.translation->isEmpty()) {
      out += kCrlf + blockLines(*cue.translation);
    }
    out += kCrlf + kCrlf;
  }
  return out;
}

}  // namespace vexila
