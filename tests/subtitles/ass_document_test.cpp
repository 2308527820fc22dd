/*
 * Checks the subtitle writers. toAss output is read back through its "[V4+ Styles]" fields and
 * "Dialogue" lines to check sizes, colours and margins scaled to the frame, and the karaoke timing
 * and escaping of the text. assTime rounding is checked on its own. subtitleDocument in SRT, VTT
 * and ASS is written to files and read back by ffmpeg, and must give the same cue times and texts
 * as the SRT document.
 */
#include "subtitles/ass_document.h"

#include "../speech/cue_fixtures.h"
#include "core/project.h"
#include "core/project_subtitles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <gtest/gtest.h>

using namespace vexila;

namespace {

// The lines of one section ("[V4+ Styles]", "[Events]"…) by their first field, each read
// through the section's "Format:" line into a map of field name to value.
QMap<QString, QMap<QString, QString>> section(const QString &document, const QString &name, const QString &kind) {
  // The section body is the text after the header line, up to the next line starting with "[".
  // Each entry's values are mapped to the names on the last "Format:" line seen. The last field
  // takes the rest of the line joined back with commas, because text may itself contain commas.
  // Entries are keyed by the value of their first field, such as the style name.
  QMap<QString, QMap<QString, QString>> entries;
  const QString body = document.section(name + "\n", 1).section("\n[", 0, 0);
  QStringList format;
  for (const QString &line : body.split('\n')) {
    if (line.startsWith("Format: ")) format = line.mid(8).split(", ");
    if (!line.startsWith(kind + ": ")) continue;
    const QStringList values = line.mid(kind.size() + 2).split(',');
    QMap<QString, QString> fields;
    for (int i = 0; i < format.size(); ++i)
      fields[format[i]] = i + 1 == format.size() ? values.mid(i).join(',') : values.value(i);
    entries[fields.value(format.value(0))] = fields;
  }
  return entries;
}

QString scriptInfo(const QString &document, const QString &key) {
  // MultilineOption lets ^ and $ match at each line, so the key is found anywhere in the document.
  // A missing key yields an empty string.
  const QRegularExpression pattern("^" + key + ": (.*)$", QRegularExpression::MultilineOption);
  return pattern.match(document).captured(1);
}

TEST(AssDocument, CarriesTheStyleOnTheOutputFrame) {
  SubtitleStyle style = kStylePresets[2].style;  // boxed
  style.karaoke = true;
  style.karaokeColor = 0xFFFFD400;
  style.color = 0xFFFFFFFF;
  style.boxColor = 0xB3000000;
  style.shadow = true;
  style.position = 0.25;
  style.maxWidthRatio = 0.8;
  style.bilingual = true;
  style.pinyin = true;
  const QSize frame(1080, 1920);
  const QString document = toAss({cue(0, 1000, "a")}, {}, style, frame);

  EXPECT_EQ(scriptInfo(document, "PlayResX"), "1080");
  EXPECT_EQ(scriptInfo(document, "PlayResY"), "1920");
  EXPECT_TRUE(document.contains("Be Vietnam Pro")) << document.toStdString();
  const auto styles = section(document, "[V4+ Styles]", "Style");
  ASSERT_EQ(styles.keys(), (QStringList{"Default", "Pinyin", "Translation"}));
  const auto &main = styles["Default"];
  EXPECT_EQ(main["Fontname"], "Be Vietnam Pro");
  // ASS sizes a font by its ascent plus descent: more than the em size, less than one and a half.
  const double em = 1080 * style.fontSizeRatio;
  // Both frames use the shorter side, 1080, for the em size.
  EXPECT_GT(main["Fontsize"].toDouble(), em);
  EXPECT_LT(main["Fontsize"].toDouble(), 1.5 * em);
  // ASS colours are written &HAABBGGRR, so 0xFFFFD400 becomes &H0000D4FF. The alpha is also
  // inverted: an opaque 0xFF is written 00.
  EXPECT_EQ(main["PrimaryColour"], "&H0000D4FF");    // sung: the karaoke colour
  EXPECT_EQ(main["SecondaryColour"], "&H00FFFFFF");  // not yet sung: the text colour
  // 0xB3 opacity is written as 0xFF − 0xB3 = 0x4C.
  EXPECT_EQ(main["OutlineColour"], "&H4C000000");    // the box, 70 % opaque
  // In ASS, BorderStyle 3 draws an opaque box in the outline colour, while the outlined preset
  // below uses 1, an outline.
  EXPECT_EQ(main["BorderStyle"], "3");
  EXPECT_NEAR(main["Outline"].toDouble(), 0.12 * em, 0.01);
  EXPECT_NEAR(main["Shadow"].toDouble(), 0.06 * em, 0.01);
  EXPECT_EQ(main["Bold"], "700");
  EXPECT_EQ(main["Alignment"], "2");
  // 0.25 × 1920 = 480 for the vertical margin. The side margins are (1 − 0.8) / 2 × 1080 = 108.
  EXPECT_EQ(main["MarginV"], "480");
  EXPECT_EQ(main["MarginL"], "108");
  EXPECT_EQ(main["MarginR"], "108");
  const double mainSize = main["Fontsize"].toDouble();
  EXPECT_LT(styles["Translation"]["Fontsize"].toDouble(), 0.7 * mainSize);
  EXPECT_LT(styles["Pinyin"]["Fontsize"].toDouble(), styles["Translation"]["Fontsize"].toDouble());
  EXPECT_EQ(styles["Translation"]["PrimaryColour"], "&H00FFFFFF");
  EXPECT_EQ(styles["Translation"]["Shadow"], "0");

  SubtitleStyle outlined = kStylePresets[1].style;  // bold: white text, black outline
  const auto plain = section(toAss({}, {}, outlined, QSize(1920, 1080)), "[V4+ Styles]", "Style")["Default"];
  EXPECT_EQ(plain["BorderStyle"], "1");
  EXPECT_EQ(plain["OutlineColour"], "&H00000000");
  // The frame is 1920×1080, and the em again comes from its 1080 side.
  EXPECT_NEAR(plain["Outline"].toDouble(), outlined.outlineRatio * 1080 * outlined.fontSizeRatio / 2, 0.01);
  EXPECT_EQ(plain["PrimaryColour"], plain["SecondaryColour"]);
  // 1080 × 0.08 = 86.4, so the expected margin is 86.
  EXPECT_EQ(plain["MarginV"], QString::number(std::lround(1080 * 0.08)));
}

TEST(AssDocument, TimesWordsWithKaraokeAndColoursKeywords) {
  SubtitleStyle style = kDefaultStyle;
  style.karaoke = true;
  style.keywordColor = 0xFF00FF00;
  style.uppercase = true;
  style.bilingual = true;
  const Segments cues = {cue(1000, 3000, "xin {chào} bạn", {"bạn"}, "hi \\you"), cue(3500, 4200, "你好")};
  const Segments words = {cue(1200, 1500, "xin"), cue(1500, 2000, "{chào}"), cue(2000, 2600, "bạn"),
                          cue(3500, 4200, "你好")};
  // The callback supplies the pinyin line. It is shown on the second cue, whose text is Chinese,
  // while the first cue shows its translation.
  const QString document =
      toAss(cues, words, style, QSize(640, 360), [](const QString &) { return QString("nǐ hǎo"); });
  const auto events = section(document, "[Events]", "Dialogue");
  QStringList lines;
  for (const QString &line : document.split('\n'))
    if (line.startsWith("Dialogue: ")) lines.append(line);
  ASSERT_EQ(lines.size(), 2);
  // The cue starts at 1000 and the first word at 1200, so a leading {\k20} fills the gap. Then
  // come xin 30, chào 50, and bạn 100, running to the cue end at 3000. Braces become full-width
  // and the backslash becomes ⧵, so they are not read as override tags. The keyword bạn switches
  // the secondary (not yet sung) colour to green and back.
  EXPECT_EQ(lines[0],
            "Dialogue: 0,0:00:01.00,0:00:03.00,Default,,0,0,0,,{\\k20}{\\k30}XIN {\\k50}｛CHÀO｝ "
            "{\\k100}{\\2c&H00FF00&}BẠN{\\2c&HFFFFFF&}\\N{\\rTranslation}hi ⧵you");
  EXPECT_EQ(lines[1], "Dialogue: 0,0:00:03.50,0:00:04.20,Default,,0,0,0,,{\\k70}你好\\N{\\rPinyin}nǐ hǎo");
}

TEST(AssTime, RoundsToHundredths) {
  // 1235 ms rounds up to .24. 3723999 ms is 1:02:03.999, which rounds up to a whole second,
  // 1:02:04.00.
  EXPECT_EQ(assTime(0), "0:00:00.00");
  EXPECT_EQ(assTime(1234), "0:00:01.23");
  EXPECT_EQ(assTime(1235), "0:00:01.24");
  EXPECT_EQ(assTime(3723999), "1:02:04.00");
}

struct SrtCue {
  qint64 startMs;
  qint64 endMs;
  QString text;
};

// "00:00:02,500" splits into 0, 0, 2, 500 and gives 2500. The split accepts the VTT dot as well.
qint64 srtMs(const QString &time) {
  const QStringList parts = time.split(QRegularExpression("[:,.]"));
  return parts[0].toLongLong() * 3600000 + parts[1].toLongLong() * 60000 + parts[2].toLongLong() * 1000 +
         parts[3].toLongLong();
}

// The cues of an SRT file, markup removed from their text.
QList<SrtCue> readSrt(const QString &text) {
  QList<SrtCue> cues;
  // The lazy body ends at the first blank line or at the end of the text, so a multi-line cue
  // stays one block.
  static const QRegularExpression block(
      "(\\d+:\\d+:\\d+[,.]\\d+) --> (\\d+:\\d+:\\d+[,.]\\d+)\\r?\\n(.*?)(?:\\r?\\n\\r?\\n|$)",
      QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression markup("<[^>]*>");
  for (auto it = block.globalMatch(text); it.hasNext();) {
    const auto match = it.next();
    QString body = match.captured(3);
    body.remove(markup).replace("\r\n", "\n");
    cues.append({srtMs(match.captured(1)), srtMs(match.captured(2)), body.trimmed()});
  }
  return cues;
}

// A real reader: the ffmpeg tool turns the file into SRT.
QString throughFfmpeg(const QString &path) {
  QProcess ffmpeg;
  // Writes SRT to standard output, and only errors to standard error.
  ffmpeg.start("ffmpeg", {"-v", "error", "-i", path, "-f", "srt", "-"});
  EXPECT_TRUE(ffmpeg.waitForFinished(60000));
  EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
  return QString::fromUtf8(ffmpeg.readAllStandardOutput());
}

TEST(SubtitleFiles, ReadBackByFfmpegWithOurTimesAndTexts) {
  Project project("p", QDir::tempPath(), currentTimestamp(), "vi");
  project.width = 1280;
  project.height = 720;
  project.durationMs = 20000;
  project.segments = {cue(500, 2000, "Xin chào các bạn", {"bạn"}, "Hello everyone"),
                      cue(2500, 4100, "hôm nay trời đẹp"), cue(6000, 6400, "ừm"),
                      cue(9000, 12345, "cùng học nhé", {}, "let's learn")};
  project.words = {cue(500, 900, "Xin"), cue(900, 1300, "chào"), cue(1300, 1600, "các"), cue(1600, 2000, "bạn")};
  // The first cut removes 500 ms before the second cue. The third cue, 6000–6400, lies inside the
  // second cut, which is why only three cues are expected.
  project.cuts = {{1000, 1500}, {5000, 7000}};
  project.style.bilingual = true;
  project.style.karaoke = true;

  // The project's own SRT is the reference, so the times compared are already on the cut output
  // timeline.
  const QList<SrtCue> expected = readSrt(subtitleDocument(project, SubtitleFormat::srt));
  ASSERT_EQ(expected.size(), 3);
  EXPECT_EQ(expected[1].startMs, 2000);  // on output time: the first cut's half second is gone
  QTemporaryDir folder;
  for (const SubtitleFormat format : {SubtitleFormat::srt, SubtitleFormat::vtt, SubtitleFormat::ass}) {
    const QString name = subtitleFormatName(format);
    const QString path = folder.filePath("subtitles." + name);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(subtitleDocument(project, format).toUtf8());
    file.close();
    const QList<SrtCue> read = readSrt(throughFfmpeg(path));
    ASSERT_EQ(read.size(), expected.size()) << name.toStdString();
    // ASS keeps hundredths of a second.
    const qint64 tolerance = format == SubtitleFormat::ass ? 5 : 0;
    for (qsizetype i = 0; i < read.size(); ++i) {
      EXPECT_NEAR(read[i].startMs, expected[i].startMs, tolerance) << name.toStdString() << " cue " << i;
      EXPECT_NEAR(read[i].endMs, expected[i].endMs, tolerance) << name.toStdString() << " cue " << i;
      EXPECT_EQ(read[i].text, expected[i].text) << name.toStdString() << " cue " << i;
    }
  }
}

}  // namespace
