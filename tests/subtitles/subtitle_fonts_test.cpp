/*
 * Checks the subtitle font catalogue after registration. Every family must cover its weight range
 * and draw Vietnamese and Han text with no missing glyphs. A wanted weight must go to the nearest
 * static face, and an unknown family must be passed to Qt by name.
 */
#include "subtitles/subtitle_fonts.h"

#include "subtitles/subtitle_style.h"

#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace vexila;

namespace {

// Lays the text out on a single line and returns its glyph runs, which split wherever the font in
// use changes.
QList<QGlyphRun> shape(const QFont &font, const QString &text) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  return layout.glyphRuns();
}

}  // namespace

TEST(SubtitleFonts, EveryCatalogueFamilyHasItsWeights) {
  ASSERT_TRUE(registerSubtitleFonts());
  for (const SubtitleFont &entry : kSubtitleFonts) {
    const std::vector<int> weights = registeredWeights(entry.family);
    ASSERT_FALSE(weights.empty()) << entry.family.toStdString();
    EXPECT_LE(weights.front(), entry.minWeight) << entry.family.toStdString();
    EXPECT_GE(weights.back(), entry.maxWeight) << entry.family.toStdString();
  }
}

TEST(SubtitleFonts, VietnameseAndHanAreDrawnInEveryFamily) {
  const QString vietnamese = QStringLiteral("Tiếng Việt: ỗ ữ ặ ẫ Đ đ ơ ư ỳ");
  const QString han = QStringLiteral("你好世界");
  for (const SubtitleFont &entry : kSubtitleFonts) {
    QFont font = subtitleFont(entry.family, entry.maxWeight);
    font.setPointSizeF(40);
    const QList<QGlyphRun> latin = shape(font, vietnamese);
    // A single run means the whole Vietnamese line comes from the chosen face, with no fallback
    // font.
    ASSERT_EQ(latin.size(), 1) << entry.family.toStdString();
    EXPECT_EQ(latin[0].rawFont().familyName(), QFontInfo(font).family()) << entry.family.toStdString();
    // Glyph index 0 is the missing-glyph box, so a zero means a character could not be drawn.
    for (quint32 glyph : latin[0].glyphIndexes()) EXPECT_NE(glyph, 0u) << entry.family.toStdString();
    // Han may come from several runs, so only missing glyphs are checked.
    for (const QGlyphRun &run : shape(font, han))
      for (quint32 glyph : run.glyphIndexes()) EXPECT_NE(glyph, 0u) << entry.family.toStdString();
  }
}

TEST(SubtitleFonts, WeightsGoToTheNearestStaticFace) {
  struct Case {
    const char *family;
    int wanted;
    int drawn;
    const char *style;
  };
  // Anton's wanted 800 is drawn at 400 Regular, Montserrat's 650 at 600 SemiBold, and Baloo2's 760
  // rounds up to 800 ExtraBold.
  const Case cases[] = {
      {"Anton", 800, 400, "Regular"},          {"Montserrat", 650, 600, "SemiBold"},
      {"Montserrat", 100, 100, "Thin"},        {"Montserrat", 200, 200, "ExtraLight"},
      {"Lexend", 200, 200, "ExtraLight"},      {"DancingScript", 900, 700, "Bold"},
      {"BeVietnamPro", 800, 800, "ExtraBold"}, {"Baloo2", 760, 800, "ExtraBold"},
  };
  for (const Case &c : cases) {
    QFont font = subtitleFont(c.family, c.wanted);
    font.setPointSizeF(30);
    const QFontInfo info(font);
    EXPECT_EQ(info.styleName(), c.style) << c.family << " " << c.wanted;
    EXPECT_EQ(font.weight(), c.drawn) << c.family << " " << c.wanted;
  }
}

TEST(SubtitleFonts, AnUnknownFamilyIsPassedToQtByName) {
  const QFont font = subtitleFont("NoSuchFamily", 650);
  EXPECT_EQ(font.families(), QStringList{"NoSuchFamily"});
  // Even without a catalogue entry, the wanted 650 is set as QFont::DemiBold, which is 600.
  EXPECT_EQ(font.weight(), QFont::DemiBold);
}
