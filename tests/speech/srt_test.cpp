/*
 * Checks SRT output: how srtTime formats times, how toSrt builds cue blocks with optional pinyin
 * and translation lines, and how a whole Vietnamese project exports after mapSegments applies its
 * cuts. The project export is compared byte for byte with kGolden. It is also read back by the
 * ffmpeg tool, which checks that another parser finds the same cues.
 */
#include "speech/srt.h"

#include "core/project.h"
#include "cue_fixtures.h"
#include "speech/cuts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vexila;

namespace {

// The prefix shows, in the expected text, which line came from the pinyin function.
QString fakePinyin(const QString &text) { return u"py:"_qs + text; }

TEST(SrtTime, HoursMinutesSecondsMillis) {
  const struct {
    qint64 ms;
    QString text;
  } cases[] = {
      {0, u"00:00:00,000"_qs},     {1500, u"00:00:01,500"_qs},       {3725042, u"01:02:05,042"_qs},
      {59999, u"00:00:59,999"_qs}, {360000000, u"100:00:00,000"_qs},
  };
  // 3725042 ms is 1 h (3600000) + 2 min (120000) + 5 s (5000) + 42 ms, which prints as
  // 01:02:05,042; hours have no two-digit cap, so 360000000 ms prints as 100.
  for (const auto &c : cases) EXPECT_EQ(srtTime(c.ms), c.text) << c.ms;
}

TEST(ToSrt, Lines) {
  const Segment chinese = cue(0, 1000, u"你好"_qs, {}, u"Hello"_qs);
  const Segment latin = cue(1000, 2000, u"Xin chào"_qs, {}, u""_qs);
  // The rows expect a translation line only when bilingual is set and the translation is not
  // empty, and a pinyin line only when a pinyin function is given and the text has Han.
  const struct {
    const char *name;
    Segments cues;
    bool bilingual;
    PinyinFunction pinyin;
    QString srt;
  } cases[] = {
      {"empty list", {}, true, fakePinyin, u""_qs},
      {"one plain cue",
       {cue(0, 1500, u"Xin chào"_qs)},
       false,
       {},
       u"1\r\n00:00:00,000 --> 00:00:01,500\r\nXin chào\r\n\r\n"_qs},
      {"pinyin then translation",
       {chinese},
       true,
       fakePinyin,
       u"1\r\n00:00:00,000 --> 00:00:01,000\r\n你好\r\npy:你好\r\nHello\r\n\r\n"_qs},
      {"translation only when bilingual",
       {chinese},
       false,
       {},
       u"1\r\n00:00:00,000 --> 00:00:01,000\r\n你好\r\n\r\n"_qs},
      {"no pinyin line without Han, no empty translation line",
       {chinese, latin},
       true,
       fakePinyin,
       u"1\r\n00:00:00,000 --> 00:00:01,000\r\n你好\r\npy:你好\r\nHello\r\n\r\n"
       u"2\r\n00:00:01,000 --> 00:00:02,000\r\nXin chào\r\n\r\n"_qs},
      {"line breaks inside a cue become CRLF and blank lines go",
       {cue(0, 1000, u"dòng một\ndòng hai\r\n \nba"_qs, {}, u"one\rtwo"_qs)},
       true,
       {},
       u"1\r\n00:00:00,000 --> 00:00:01,000\r\ndòng một\r\ndòng hai\r\nba\r\none\r\ntwo\r\n\r\n"_qs},
  };
  for (const auto &c : cases) EXPECT_EQ(toSrt(c.cues, c.bilingual, c.pinyin), c.srt) << c.name;
}

// A Vietnamese project with two cuts: the second cue loses the time of the first cut, one cue
// lies wholly inside the second cut and disappears, the later ones move back by both.
Project vietnameseProject() {
  Project project(u"p1"_qs, QDir::tempPath(), currentTimestamp(), u"vi"_qs);
  project.durationMs = 3730000;
  project.segments = {
      cue(0, 2000, u"Xin chào các bạn,"_qs, {}, u"Hello everyone,"_qs),
      cue(2500, 4000, u"hôm nay trời đẹp quá"_qs, {u"đẹp"_qs}),
      cue(5000, 6000, u"ừm"_qs),
      cue(7000, 9500, u"chúng ta cùng học tiếng Việt."_qs, {}, u"let's learn Vietnamese."_qs),
      cue(3727542, 3729000, u"Tạm biệt!"_qs),
  };
  // The first cut removes 500 ms and the second removes 2000 ms. So 2500 to 4000 becomes 2000 to
  // 3500, 5000 to 6000 lies inside 4500 to 6500 and is dropped, 7000 to 9500 moves back 2500 to
  // 4500 to 7000, and 3727542 becomes 3725042.
  project.cuts = {{1000, 1500}, {4500, 6500}};
  project.style.bilingual = true;
  return project;
}

QString exportedSrt(const Project &project) {
  // Cuts are applied before formatting, so the SRT numbers and times describe the cut media.
  return toSrt(mapSegments(project.segments, project.cuts), project.style.bilingual);
}

// Numbering continues from 3 without a gap after the dropped cue, and cues without a translation
// get no second line.
const QByteArray kGolden =
    "1\r\n00:00:00,000 --> 00:00:01,500\r\nXin chào các bạn,\r\nHello everyone,\r\n\r\n"
    "2\r\n00:00:02,000 --> 00:00:03,500\r\nhôm nay trời đẹp quá\r\n\r\n"
    "3\r\n00:00:04,500 --> 00:00:07,000\r\nchúng ta cùng học tiếng Việt.\r\nlet's learn Vietnamese.\r\n\r\n"
    "4\r\n01:02:05,042 --> 01:02:06,500\r\nTạm biệt!\r\n\r\n";

TEST(ToSrt, VietnameseProjectWithCutsIsByteExact) { EXPECT_EQ(exportedSrt(vietnameseProject()).toUtf8(), kGolden); }

// The real ffmpeg tool reads the document as a subtitle input and finds every cue with its
// times and text.
TEST(ToSrt, FfmpegReadsTheExport) {
  // VEXILA_TEST_TMP, when set, chooses where the temporary folder goes; otherwise the system
  // temporary path is used.
  const QString root = qEnvironmentVariable("VEXILA_TEST_TMP", QDir::tempPath());
  QDir().mkpath(root);
  // The XXXXXX part is replaced by a unique name, and the folder is deleted when dir goes out of
  // scope.
  QTemporaryDir dir(root + u"/srt-XXXXXX"_qs);
  ASSERT_TRUE(dir.isValid());
  const QString input = dir.filePath(u"subtitles.srt"_qs);
  QFile file(input);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(exportedSrt(vietnameseProject()).toUtf8());
  file.close();

  QProcess ffmpeg;
  // -nostdin stops ffmpeg from reading the terminal, -v error limits stderr to errors, and "-f srt
  // -" writes the parsed subtitles back out on stdout.
  ffmpeg.start(u"ffmpeg"_qs, {u"-nostdin"_qs, u"-v"_qs, u"error"_qs, u"-i"_qs, input, u"-f"_qs, u"srt"_qs, u"-"_qs});
  // The test fails if ffmpeg has not finished within 30 seconds.
  ASSERT_TRUE(ffmpeg.waitForFinished(30000));
  ASSERT_EQ(ffmpeg.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
  // ffmpeg writes LF line ends but keeps the CR of inner text lines: compare without CRs.
  QByteArray reread = ffmpeg.readAllStandardOutput();
  reread.replace("\r", "");
  QByteArray expected = kGolden;
  expected.replace("\r", "");
  EXPECT_EQ(reread, expected);
}

}  // namespace
