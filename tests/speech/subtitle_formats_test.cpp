/*
 * Tests the subtitle writers other than SRT: the lookup between format names and formats, WebVTT
 * and plain-text output driven through one table of writer functions, and the JSON export that
 * places word timings under their cues. The expected strings fix how text is escaped, how blank
 * lines are removed, and when pinyin and translation appear.
 */
#include "speech/subtitle_formats.h"

#include "cue_fixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace vexila;

namespace {

QString fakePinyin(const QString &text) { return u"py:"_qs + text; }

TEST(SubtitleFormatNames, AreTheExtensionsAndNothingElse) {
  EXPECT_EQ(subtitleFormatNames(), (QStringList{"srt", "vtt", "ass", "txt", "json"}));
  // Each listed name must map to a format and back to the same name; the lookup is exact, so upper
  // case, a trailing space or an empty name finds nothing.
  for (const QString &name : subtitleFormatNames()) EXPECT_EQ(subtitleFormatName(*subtitleFormatNamed(name)), name);
  for (const char *other : {"", "SRT", "sub", "vtt "}) EXPECT_FALSE(subtitleFormatNamed(other)) << other;
}

TEST(TextFormats, WriteEveryCueWithItsExtraLines) {
  // The first cue holds markup characters and no Han; the second has a blank line inside, runs
  // past one hour and has no translation.
  const Segments cues = {cue(0, 1500, u"Xin chào <b> & \"bạn\""_qs, {}, u"Hello"_qs),
                         cue(61000, 3723456, u"你好\n\nthế giới"_qs)};
  const Segments oneLiners = {cue(0, 1000, u"một"_qs, {}, u"one"_qs), cue(1000, 2000, u"hai"_qs)};
  const struct {
    const char *name;
    // Both writers share this signature, so one table can drive them.
    QString (*write)(const Segments &, bool, const PinyinFunction &);
    Segments cues;
    bool bilingual;
    PinyinFunction pinyin;
    QString expected;
  } cases[] = {
      {"vtt, monolingual",
       toVtt,
       cues,
       false,
       {},
       u"WEBVTT\n\n1\n00:00:00.000 --> 00:00:01.500\nXin chào &lt;b&gt; &amp; \"bạn\"\n\n"
       u"2\n00:01:01.000 --> 01:02:03.456\n你好\nthế giới\n\n"_qs},
      {"vtt, pinyin and translation", toVtt, cues, true, fakePinyin,
       u"WEBVTT\n\n1\n00:00:00.000 --> 00:00:01.500\nXin chào &lt;b&gt; &amp; \"bạn\"\nHello\n\n"
       u"2\n00:01:01.000 --> 01:02:03.456\n你好\nthế giới\npy:你好\nthế giới\n\n"_qs},
      {"vtt of nothing", toVtt, {}, true, fakePinyin, u"WEBVTT\n\n"_qs},
      {"text, one line a cue", toPlainText, oneLiners, false, {}, u"một\nhai\n"_qs},
      {"text, paragraphs when a cue has more lines", toPlainText, oneLiners, true, {}, u"một\none\n\nhai\n"_qs},
      {"text, line breaks inside a cue",
       toPlainText,
       cues,
       false,
       {},
       u"Xin chào <b> & \"bạn\"\n\n你好\nthế giới\n"_qs},
      {"text of nothing", toPlainText, {}, true, fakePinyin, u""_qs},
  };
  // WebVTT escapes <, > and & but leaves quotes alone, plain text escapes nothing, and both drop
  // the blank line inside a cue; in plain text a blank line separates the cues once a cue in the
  // list spans several lines.
  for (const auto &c : cases) EXPECT_EQ(c.write(c.cues, c.bilingual, c.pinyin), c.expected) << c.name;
}

TEST(SubtitleJson, CarriesCuesWithTheirWordsAndLines) {
  const Segments cues = {cue(1000, 3000, u"Xin chào bạn"_qs, {}, u"Hello you"_qs), cue(4000, 5000, u"你好"_qs)};
  const Segments words = {word(1000, 1400, u"Xin"_qs), word(1400, 2000, u"chào"_qs), word(2100, 2900, u"bạn"_qs),
                          word(4000, 5000, u"你好"_qs)};
  const auto document = nlohmann::json::parse(toSubtitleJson(cues, words, true, fakePinyin).toStdString());
  ASSERT_EQ(document["cues"].size(), 2u);
  const auto &first = document["cues"][0];
  EXPECT_EQ(first["startMs"], 1000);
  EXPECT_EQ(first["endMs"], 3000);
  EXPECT_EQ(first["text"], "Xin chào bạn");
  EXPECT_EQ(first["translation"], "Hello you");
  EXPECT_FALSE(first.contains("pinyin"));
  // Words are grouped by time: the three between 1000 and 2900 belong to the first cue, and the
  // word at 4000 to 5000 belongs to the second.
  ASSERT_EQ(first["words"].size(), 3u);
  // A word lasts until the next one starts, as karaoke shows it.
  EXPECT_EQ(first["words"][1], (nlohmann::json{{"startMs", 1400}, {"endMs", 2100}, {"text", "chào"}}));
  const auto &second = document["cues"][1];
  EXPECT_EQ(second["pinyin"], "py:你好");
  // Keys appear only when they have content: pinyin only for Han text, translation only for a
  // non-empty translation.
  EXPECT_FALSE(second.contains("translation"));
  EXPECT_EQ(second["words"][0]["text"], "你好");

  const auto monolingual = nlohmann::json::parse(toSubtitleJson(cues, words, false).toStdString());
  // With bilingual off, the translation key is left out even for a cue that has one.
  EXPECT_FALSE(monolingual["cues"][0].contains("translation"));
}

}  // namespace
