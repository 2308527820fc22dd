#include "subtitles/ass_document.h"

#include "speech/pinyin.h"
#include "speech/transcript.h"
#include "subtitles/subtitle_fonts.h"
#include "subtitles/subtitle_renderer.h"

#include <QFontMetricsF>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace vexila {

namespace {

const QString kMainStyle = QStringLiteral("Default");
const QString kPinyinStyle = QStringLiteral("Pinyin");
const QString kSecondStyle = QStringLiteral("Translation");

qint64 centiseconds(qint64 ms) { return (std::max<qint64>(ms, 0) + 5) / 10; }

QString padded(qint64 value, int width) { return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')); }

// &HAABBGGRR, where ASS's alpha counts transparency.
QString assColour(Argb argb) {
  const quint32 transparency = 255 - (argb >> 24);
  const quint32 bgr = ((argb & 0xFF) << 16) | (argb & 0xFF00) | ((argb >> 16) & 0xFF);
  return QStringLiteral("&H%1%2")
      .arg(transparency, 2, 16, QLatin1Char('0'))
      .arg(bgr, 6, 16, QLatin1Char('0'))
      .toUpper();
}

// The colour of an override tag (\1c, \2c): &HBBGGRR&.
QString tagColour(Argb argb) { return QStringLiteral("&H") + assColour(argb).mid(4) + u'&'; }

QString number(double value) { return QString::number(value, 'f', 2).remove(QRegularExpression("\\.?0+$")); }

// Braces open override blocks and a backslash starts a tag, with no escape for either: they
// are written as the full-width braces and the reverse solidus operator, which look alike.
QString plainText(QString text) {
  return text.replace(u'{', QChar(0xFF5B)).replace(u'}', QChar(0xFF5D)).replace(u'\\', QChar(0x29F5));
}

// The family name the font files carry ("Be Vietnam Pro"), which players look up.
QString familyName(const SubtitleStyle &style) {
  const QStringList families = subtitleFont(style.font, style.weight).families();
  return families.isEmpty() ? style.font : families.first();
}

// ASS sizes a font by its ascent plus descent, where our styles give the em size.
double assFontSize(const SubtitleStyle &style, double emPixels) {
  QFont font = subtitleFont(style.font, style.weight);
  font.setPixelSize(1000);
  const QFontMetricsF metrics(font);
  const double height = metrics.ascent() + metrics.descent();
  return emPixels * (height > 0 ? height / 1000 : 1);
}

// One line of [V4+ Styles]. `primary` is the sung colour of karaoke, `secondary` the colour
// before a word is sung (the text colour either way without karaoke).
QString styleLine(const QString &name, const SubtitleStyle &style, QSize frame, Argb primary, Argb secondary) {
  const double em = std::min(frame.width(), frame.height()) * style.fontSizeRatio;
  const bool box = style.box != BoxMode::none;
  const double margin = frame.width() * (1 - std::clamp(style.maxWidthRatio, 0.0, 1.0)) / 2;
  const double bottom = frame.height() * subtitleBottomRatio(QSizeF(frame), style);
  // An outline stroke is centred on the glyph contours: half of it lies outside, as ASS's border.
  const double border = box ? kBoxPaddingYFactor * em : style.outlineRatio * em / 2;
  const QStringList fields = {
      name,
      familyName(style),
      number(assFontSize(style, em)),
      assColour(primary),
      assColour(secondary),
      assColour(box ? style.boxColor : style.outline),
      assColour(kShadowColor),
      QString::number(style.weight == 400 ? 0 : style.weight),  // a weight where it is not regular
      "0",
      "0",
      "0",
      "100",
      "100",
      "0",
      "0",
      box ? "3" : "1",
      number(border),
      number(style.shadow ? kShadowOffsetFactor * em : 0),
      "2",
      QString::number(std::lround(margin)),
      QString::number(std::lround(margin)),
      QString::number(std::lround(bottom)),
      "1",
  };
  return QStringLiteral("Style: ") + fields.join(u',') + u'\n';
}

// The cue's display words, as the video shows them: joined by single spaces, keywords in their
// colour, each preceded by its \k duration with karaoke on.
QString mainText(const Segment &cue, const Segments &words, const SubtitleStyle &style) {
  const QStringList shown = displayWords(cue.text);
  const QList<WordTime> times = style.karaoke ? cueWordTimes(cue, words) : QList<WordTime>{};
  const QString colourTag = style.karaoke ? QStringLiteral("\\2c") : QStringLiteral("\\1c");
  QString text;
  qint64 sungUntil = centiseconds(cue.startMs);
  for (qsizetype i = 0; i < shown.size(); ++i) {
    if (i > 0) text += u' ';
    if (i < times.size()) {
      const qint64 start = centiseconds(times[i].start);
      if (i == 0 && start > sungUntil) text += QStringLiteral("{\\k%1}").arg(start - sungUntil);
      const qint64 end = centiseconds(i + 1 < times.size() ? times[i + 1].start : std::max(times[i].end, cue.endMs));
      text += QStringLiteral("{\\k%1}").arg(std::max<qint64>(end - std::max(start, sungUntil), 0));
      sungUntil = std::max(end, sungUntil);
    }
    const QString word = plainText(style.uppercase ? shown[i].toUpper() : shown[i]);
    if (!cue.keywords.isEmpty() && cue.keywords.contains(normWord(shown[i])))
      text += u'{' + colourTag + tagColour(style.keywordColor) + u'}' + word + u'{' + colourTag +
              tagColour(style.color) + u'}';
    else
      text += word;
  }
  return text;
}

// An extra line under the main text, in its own style.
QString extraLine(const QString &styleName, const QString &text) {
  static const QRegularExpression lineBreak(QStringLiteral("\\s*[\\r\\n]+\\s*"));
  const QString flat = text.trimmed().replace(lineBreak, QStringLiteral(" "));
  if (flat.isEmpty()) return {};
  return QStringLiteral("\\N{\\r") + styleName + u'}' + plainText(flat);
}

QString fontComment() {
  QStringList families;
  for (const SubtitleFont &font : kSubtitleFonts) {
    SubtitleStyle style;
    style.font = font.family;
    style.weight = font.minWeight;
    families.append(familyName(style));
  }
  return QStringLiteral(
             "; The fonts named here are Vexila's own subtitle fonts (%1), free under the SIL Open Font "
             "License; players show this look once they are installed.\n")
      .arg(families.join(QStringLiteral(", ")));
}

}  // namespace

QString assTime(qint64 ms) {
  const qint64 cs = centiseconds(ms);
  return QString::number(cs / 360000) + u':' + padded(cs / 6000 % 60, 2) + u':' + padded(cs / 100 % 60, 2) + u'.' +
         padded(cs % 100, 2);
}

QString toAss(const Segments &cues, const Segments &words, const SubtitleStyle &style, QSize frame,
              const PinyinFunction &pinyin) {
  QString out = QStringLiteral("[Script Info]\n; Subtitles made by Vexila.\n") + fontComment() +
                QStringLiteral(
                    "ScriptType: v4.00+\nWrapStyle: 0\nScaledBorderAndShadow: yes\nYCbCr Matrix: None\n"
                    "PlayResX: %1\nPlayResY: %2\n\n")
                    .arg(frame.width())
                    .arg(frame.height());
  out += QStringLiteral(
      "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
      "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, "
      "MarginL, MarginR, MarginV, Encoding\n");
  out += styleLine(kMainStyle, style, frame, style.karaoke ? style.karaokeColor : style.color, style.color);
  const SubtitleStyle pinyinStyle = pinyinLineStyle(style);
  out += styleLine(kPinyinStyle, pinyinStyle, frame, pinyinStyle.color, pinyinStyle.color);
  const SubtitleStyle secondStyle = secondLineStyle(style);
  out += styleLine(kSecondStyle, secondStyle, frame, secondStyle.color, secondStyle.color);
  out +=
      QStringLiteral("\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n");
  for (const Segment &cue : cues) {
    QString text = mainText(cue, words, style);
    if (pinyin && hasHan(cue.text)) text += extraLine(kPinyinStyle, pinyin(cue.text));
    if (style.bilingual && cue.translation) text += extraLine(kSecondStyle, *cue.translation);
    out += QStringLiteral("Dialogue: 0,%1,%2,%3,,0,0,0,,%4\n")
               .arg(assTime(cue.startMs), assTime(cue.endMs), kMainStyle, text);
  }
  return out;
}

}  // namespace vexila
