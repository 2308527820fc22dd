/*
 * Tests the language tables and their display names, and which model files allow translation. It
 * also tests attachTranslations, which places translated segments onto the original cues by time.
 */
#include "speech/languages.h"

#include "cue_fixtures.h"
#include "speech/translation.h"

#include <gtest/gtest.h>

using namespace vexila;

namespace {

TEST(Languages, GroupsAndNames) {
  EXPECT_EQ(commonLanguages().size(), 7);
  EXPECT_EQ(commonLanguages().first().code, u"vi"_qs);
  EXPECT_EQ(furtherLanguages().size(), 31);
  const struct {
    QString code, name;
  } cases[] = {
      {u"vi"_qs, u"Tiếng Việt"_qs},
      {u"auto"_qs, u"Tự nhận diện"_qs},
      {u"yue"_qs, u"Tiếng Quảng Đông"_qs},
      {u"ar"_qs, u"Tiếng Ả Rập"_qs},
      {u"xx"_qs, u"xx"_qs},
      {u""_qs, u""_qs},
  };
  // An unknown code comes back as given.
  for (const auto &c : cases) EXPECT_EQ(languageName(c.code), c.name) << c.code.toStdString();
}

TEST(Languages, CanTranslate) {
  const struct {
    QString file;
    bool can;
  } cases[] = {
      {u"ggml-small-q5_1.bin"_qs, true},    {u"ggml-base-q5_1.bin"_qs, true},
      {u"ggml-large-v3-q5_0.bin"_qs, true}, {u"ggml-large-v3-turbo-q5_0.bin"_qs, false},
      {u"my-own-turbo.bin"_qs, false},      {u"phowhisper-small.bin"_qs, false},
  };
  // Decided from the file name: the turbo names and the other names listed here cannot translate.
  for (const auto &c : cases) EXPECT_EQ(canTranslate(c.file), c.can) << c.file.toStdString();
}

TEST(AttachTranslations, OverlapThenNearest) {
  const Segments cues = {cue(0, 1000, u"một"_qs, {u"một"_qs}, u"old"_qs), cue(2000, 3000, u"hai"_qs),
                         cue(4000, 5000, u"ba"_qs, {}, u"stale"_qs)};
  const struct {
    const char *name;
    Segments translated;
    QList<std::optional<QString>> expected;
  } cases[] = {
      {"two segments overlapping one cue most join in order",
       {cue(0, 600, u"one"_qs), cue(500, 1100, u" more "_qs)},
       {u"one more"_qs, std::nullopt, std::nullopt}},
      {"largest overlap wins", {cue(800, 2500, u"two"_qs)}, {std::nullopt, u"two"_qs, std::nullopt}},
      {"equal overlap goes to the earlier cue", {cue(500, 2500, u"x"_qs)}, {u"x"_qs, std::nullopt, std::nullopt}},
      {"in a gap it goes to the nearer cue", {cue(1100, 1300, u"near"_qs)}, {u"near"_qs, std::nullopt, std::nullopt}},
      {"exactly in the middle of a gap it goes to the earlier cue",
       {cue(3400, 3600, u"mid"_qs)},
       {std::nullopt, u"mid"_qs, std::nullopt}},
      {"blank text is ignored", {cue(0, 1000, u"   "_qs)}, {std::nullopt, std::nullopt, std::nullopt}},
  };
  // Traced cases: 800–2500 overlaps cue 0 by 200 ms and cue 1 by 500 ms, so it goes to cue 1.
  // 500–2500 overlaps both by 500 ms, so it goes to the earlier cue. 1100–1300 lies 100 ms after
  // cue 0 and 700 ms before cue 1. 3400–3600 is 400 ms from both neighbours. A cue given no
  // translation gets none, so its old value is cleared.
  for (const auto &c : cases) {
    const Segments out = attachTranslations(cues, c.translated);
    ASSERT_EQ(out.size(), cues.size()) << c.name;
    for (qsizetype i = 0; i < cues.size(); ++i) {
      EXPECT_EQ(out[i].translation, c.expected[i]) << c.name << " cue " << i;
      // Only the translation changes; text, keywords and times stay.
      EXPECT_EQ(out[i].text, cues[i].text);
      EXPECT_EQ(out[i].keywords, cues[i].keywords);
      EXPECT_EQ(out[i].startMs, cues[i].startMs);
    }
  }
  // With no cues there is nothing to attach to.
  EXPECT_TRUE(attachTranslations({}, {cue(0, 1, u"x"_qs)}).isEmpty());
}

}  // namespace
