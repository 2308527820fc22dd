/*
 * Tests Han detection, Chinese language codes, the conversion of Chinese lines to pinyin with
 * Latin-style punctuation and spacing, and per-project pinyin corrections that take priority over
 * the conversion.
 */
#include "speech/pinyin.h"

#include "core/project.h"
#include "cue_fixtures.h"

#include <gtest/gtest.h>

using namespace vexila;

namespace {

TEST(Pinyin, HanAndChineseCodes) {
  EXPECT_TRUE(hasHan(u"xin 你"_qs));
  // 㐀 opens CJK Extension A and 豈 opens CJK Compatibility Ideographs, so detection reaches beyond
  // the main ideograph block, while full-width punctuation alone does not count.
  EXPECT_TRUE(hasHan(u"㐀"_qs));
  EXPECT_TRUE(hasHan(u"豈"_qs));
  EXPECT_FALSE(hasHan(u"xin chào，。"_qs));
  EXPECT_TRUE(isChineseCode(u"zh"_qs));
  EXPECT_TRUE(isChineseCode(u"yue"_qs));
  EXPECT_FALSE(isChineseCode(u"ja"_qs));
}

TEST(Pinyin, LinesReadLikeLatinSentences) {
  const struct {
    QString in, out;
  } cases[] = {
      {u"Hello，world。"_qs, u"Hello, world."_qs},
      {u"你好。"_qs, u"nǐ hǎo."_qs},
      {u"你好，世界"_qs, u"nǐ hǎo, shì jiè"_qs},
      {u"我有3个"_qs, u"wǒ yǒu 3 gè"_qs},
      {u"（你好）"_qs, u"(nǐ hǎo)"_qs},
      {u"你好！！"_qs, u"nǐ hǎo!!"_qs},
      {u"你好…"_qs, u"nǐ hǎo…"_qs},
      {u"说：你好"_qs, u"shuō: nǐ hǎo"_qs},
      {u"  "_qs, u""_qs},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(toPinyin(c.in), c.out) << c.in.toStdString();
    // The second call checks that a repeated line, answered from the cache, still gives the same
    // text.
    EXPECT_EQ(toPinyin(c.in), c.out) << "cached " << c.in.toStdString();
  }
}

TEST(Pinyin, ProjectCorrectionsWin) {
  Project project(u"p"_qs, u"/tmp"_qs, currentTimestamp(), u"zh"_qs);
  project.pinyinFixes.insert(u"你好"_qs, u"ní hǎo"_qs);
  EXPECT_EQ(project.pinyinOf(u"你好"_qs), u"ní hǎo"_qs);
  // A correction applies only to the exact line: the same words followed by a full stop fall back
  // to the computed pinyin.
  EXPECT_EQ(project.pinyinOf(u"你好。"_qs), u"nǐ hǎo."_qs);
}

}  // namespace
