/*
 * Checks the subtitle painter by rendering into transparent images and measuring pixels. Layout
 * from subtitleBlocks is compared with where paintSubtitle, paintBar and paintFrame actually put
 * colour, bottom edges and row extents. The helpers in the anonymous namespace turn an image into
 * numbers: exact-colour counts, column ranges, alpha peaks and sub-pixel bottom edges. Each test
 * pairs one layout rule with such a measurement. Later tests check that frameParts encloses
 * everything paintFrame draws, and that renderCuePngs writes one PNG per CueFrame, stops on a bad
 * size, a write failure or cancellation, and also runs through a future.
 */
#include "subtitles/subtitle_renderer.h"

#include "core/user_error.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace vexila;

namespace {

// Finds a preset by key in kStylePresets. An unknown key records a non-fatal failure and returns
// kDefaultStyle, so the test keeps running and reports the bad key.
SubtitleStyle preset(const QString &key) {
  for (const StylePreset &p : kStylePresets)
    if (p.key == key) return p.style;
  ADD_FAILURE() << "no preset " << key.toStdString();
  return kDefaultStyle;
}

QImage render(QSize size, const std::function<void(QPainter &, QSizeF)> &paint) {
  // The image starts fully transparent, so any pixel with alpha above zero was drawn by the
  // callback. Antialiasing leaves partial edges, which is why the helpers below separate exact
  // colours from coverage.
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  paint(painter, QSizeF(size));
  return image;
}

QImage renderSubtitle(QSize size, const QString &text, const SubtitleStyle &style, const SubtitleExtras &extras = {}) {
  return render(size, [&](QPainter &p, QSizeF s) { paintSubtitle(p, s, text, style, extras); });
}

// Pixels exactly of an opaque colour (the inside of glyphs and boxes, not their soft edges).
int countColor(const QImage &image, Argb color) {
  // The alpha byte must match too, so with an opaque colour the partly covered edge pixels never
  // count.
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) count += row[x] == color;
  }
  return count;
}

// Leftmost and rightmost columns holding an opaque pixel of `color`.
std::pair<int, int> columnsOf(const QImage &image, Argb color) {
  // If the colour never appears the result is (width, -1), so left greater than right signals
  // absence.
  int left = image.width(), right = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == color) left = std::min(left, x), right = std::max(right, x);
  return {left, right};
}

int maxAlpha(const QImage &image) {
  // With an opaque box colour, the peak alpha is the opacity the painter applied as a whole, which
  // the animation tests read as a fade level.
  int alpha = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) alpha = std::max(alpha, qAlpha(image.pixel(x, y)));
  return alpha;
}

bool isEmpty(const QImage &image) { return maxAlpha(image) == 0; }

// Equal up to the small differences of Qt's glyph cache between a first and a later drawing.
bool nearlyEqual(const QImage &a, const QImage &b) {
  // Each of the four 8-bit channels, alpha included, may differ by at most 8. For example 200
  // against 208 passes and 200 against 209 fails.
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      for (int shift : {0, 8, 16, 24})
        if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > 8) return false;
    }
  return true;
}

// The bottom edge of what is drawn in a column, with sub-pixel coverage of the last row.
double bottomEdge(const QImage &image, int x, int fullAlpha) {
  // Scans upward from the last row. The first drawn pixel gives its row plus alpha/fullAlpha, so a
  // last row at y 100 with alpha 128 out of 255 gives about 100.5. For a translucent box,
  // fullAlpha must be the box's own alpha, not 255. Returns -1 for an empty column.
  for (int y = image.height() - 1; y >= 0; --y)
    if (const int alpha = qAlpha(image.pixel(x, y)); alpha > 0) return y + double(alpha) / fullAlpha;
  return -1;
}

// Leftmost and rightmost drawn columns of one row.
std::pair<int, int> rowExtent(const QImage &image, int y) {
  // Only pixels above alpha 128 count, which drops faint antialiased fringes. (-1, -1) means the
  // row is empty.
  int left = -1, right = -1;
  for (int x = 0; x < image.width(); ++x)
    if (qAlpha(image.pixel(x, y)) > 128) {
      if (left < 0) left = x;
      right = x;
    }
  return {left, right};
}

// Repeats one short word, giving text that wraps at any width with evenly sized pieces.
QString words(int count) {
  QStringList list;
  for (int i = 0; i < count; ++i) list << QStringLiteral("từ");
  return list.join(' ');
}

}  // namespace

// The default bottom line depends on orientation: 0.92 of the height for landscape (540 × 0.92 =
// 496.8) and 0.78 for portrait (960 × 0.78 = 748.8).
TEST(SubtitleRenderer, BottomLineFollowsTheFrameShape) {
  struct Case {
    QSize size;
    double bottom;
  };
  const SubtitleStyle boxed = preset("boxed");
  for (const Case &c : {Case{{960, 540}, 0.92}, Case{{540, 960}, 0.78}}) {
    const std::vector<SubtitleBlock> blocks = subtitleBlocks(c.size, "Xin chào các bạn", boxed);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_NEAR(blocks[0].rect.bottom(), c.bottom * c.size.height(), 1e-6);
    // The box reaches its padding (0.12 × the font size) below the bottom line.
    const QImage image = renderSubtitle(c.size, "Xin chào các bạn", boxed);
    const double padding = 0.12 * blocks[0].fontSize;
    // Read in the middle column, using the box's own alpha as full coverage, to within one pixel.
    EXPECT_NEAR(bottomEdge(image, c.size.width() / 2, qAlpha(boxed.boxColor)), c.bottom * c.size.height() + padding,
                1.0);
  }
}

TEST(SubtitleRenderer, GivenPositionMovesTheBottomLine) {
  SubtitleStyle style = kDefaultStyle.copyWith({.position = 0.5});
  const std::vector<SubtitleBlock> blocks = subtitleBlocks({800, 600}, "Xin chào", style);
  EXPECT_NEAR(blocks[0].rect.bottom(), 300, 1e-6);
  EXPECT_NEAR(blocks[0].rect.center().x(), 400, 1e-6);
}

// The font size is 0.06 of the shorter side, here 1080 × 0.06 = 64.8, and one line is 1.25 font
// sizes high.
TEST(SubtitleRenderer, MeasuresDeriveFromTheShorterSide) {
  const std::vector<SubtitleBlock> blocks = subtitleBlocks({1920, 1080}, "Xin chào", kDefaultStyle);
  EXPECT_DOUBLE_EQ(blocks[0].fontSize, 1080 * 0.06);
  EXPECT_NEAR(blocks[0].rect.height(), 1.25 * 1080 * 0.06, 1e-6);
}

// Sixty words on a 1080-wide portrait frame wrap to more than three lines. The block keeps three,
// ends the last with an ellipsis, and stays within maxWidthRatio of the width plus half a pixel of
// rounding. subtitleLines counts the lines before that cut, and an empty text counts zero.
TEST(SubtitleRenderer, LongCueIsCutToThreeLinesWithAnEllipsis) {
  const QSize size(1080, 1920);
  const QString text = words(60);
  const std::vector<SubtitleBlock> blocks = subtitleBlocks(size, text, kDefaultStyle);
  ASSERT_EQ(blocks[0].lines.size(), 3);
  EXPECT_TRUE(blocks[0].lines.last().endsWith(QStringLiteral("…")));
  EXPECT_NEAR(blocks[0].rect.height(), 3 * 1.25 * blocks[0].fontSize, 1e-6);
  EXPECT_LE(blocks[0].rect.width(), size.width() * kDefaultStyle.maxWidthRatio + 0.5);
  const int all = subtitleLines(size, text, kDefaultStyle);
  EXPECT_GT(all, 3);
  // Every word is on one of the lines subtitleLines counts.
  EXPECT_EQ(subtitleLines(size, words(3), kDefaultStyle), 1);
  EXPECT_EQ(subtitleLines(size, "", kDefaultStyle), 0);
}

TEST(SubtitleRenderer, KaraokeWordWinsOverKeywordAndNeedsKaraoke) {
  SubtitleStyle style = kDefaultStyle.copyWith({.karaoke = true});
  const QSize size(960, 540);
  const QString text = QStringLiteral("một hai ba bốn năm");
  // Word 2 ("ba") is both the active word and a keyword.
  SubtitleExtras extras{.activeWord = 2, .keywords = {"ba"}};
  const QImage on = renderSubtitle(size, text, style, extras);
  // With karaoke on, the active word takes the karaoke colour, so no keyword colour appears.
  // Without karaoke, the same extras show the keyword colour instead.
  EXPECT_GT(countColor(on, style.karaokeColor), 0);
  EXPECT_EQ(countColor(on, style.keywordColor), 0);

  const QImage off = renderSubtitle(size, text, kDefaultStyle, extras);
  EXPECT_EQ(countColor(off, kDefaultStyle.karaokeColor), 0);
  EXPECT_GT(countColor(off, kDefaultStyle.keywordColor), 0);

  // The coloured word moves along the line with the active word.
  const auto first = columnsOf(renderSubtitle(size, text, style, {.activeWord = 0}), style.karaokeColor);
  const auto third = columnsOf(on, style.karaokeColor);
  // Word 0's rightmost karaoke column lies left of word 2's leftmost, so the colour moves right
  // along the line.
  EXPECT_LT(first.second, third.first);
}

TEST(SubtitleRenderer, KeywordsMatchTheNormalisedWord) {
  const SubtitleStyle style = kDefaultStyle;
  struct Case {
    const char *text;
    bool coloured;
  };
  // Matching ignores case and trailing punctuation, so "xin," and "XIN" both match "xin", but a
  // text without the word stays uncoloured.
  for (const Case &c : {Case{"Xin chào", true}, Case{"xin, bạn", true}, Case{"XIN", true}, Case{"chào bạn", false}}) {
    const QImage image = renderSubtitle({960, 540}, QString::fromUtf8(c.text), style, {.keywords = {"xin"}});
    EXPECT_EQ(countColor(image, style.keywordColor) > 0, c.coloured) << c.text;
  }
}

TEST(SubtitleRenderer, UppercaseShowsCapitalsInTheKeywordColour) {
  const SubtitleStyle style = preset("outline");
  ASSERT_TRUE(style.uppercase);
  const SubtitleExtras extras{.keywords = {"xin"}};
  const std::vector<SubtitleBlock> blocks = subtitleBlocks({960, 540}, QStringLiteral("xin chào"), style, extras);
  // The outline preset upper-cases the laid-out lines, yet the lower-case keyword still colours
  // "XIN".
  EXPECT_EQ(blocks[0].lines, QStringList{QStringLiteral("XIN CHÀO")});
  EXPECT_GT(countColor(renderSubtitle({960, 540}, QStringLiteral("xin chào"), style, extras), style.keywordColor), 0);
}

TEST(SubtitleRenderer, PerLineBoxesFollowEachLineWhileABlockBoxIsOne) {
  const QSize size(1080, 1080);
  const QString text = QStringLiteral("Một câu phụ đề khá là dài để xuống dòng thêm ít");
  SubtitleStyle perLine = preset("highlight");
  // The highlight preset boxes each line separately. The longer first line's box spans its text
  // plus 0.4 font sizes on each side, the shorter second line's box is over 20 pixels narrower,
  // and both are centred.
  const std::vector<SubtitleBlock> blocks = subtitleBlocks(size, text, perLine);
  ASSERT_EQ(blocks[0].lines.size(), 2);
  const QRectF rect = blocks[0].rect;
  const double lineHeight = rect.height() / 2;
  // Each sampled row is the middle of its line: top plus a half, and top plus one and a half line
  // heights.
  const int firstRow = int(rect.top() + lineHeight / 2), secondRow = int(rect.top() + 1.5 * lineHeight);

  const QImage image = renderSubtitle(size, text, perLine);
  const auto first = rowExtent(image, firstRow), second = rowExtent(image, secondRow);
  const double padding = 0.4 * blocks[0].fontSize;
  EXPECT_NEAR(first.second - first.first, rect.width() + 2 * padding, 2.0);
  EXPECT_LT(second.second - second.first, first.second - first.first - 20);
  EXPECT_NEAR((first.first + first.second) / 2.0, size.width() / 2.0, 1.5);
  EXPECT_NEAR((second.first + second.second) / 2.0, size.width() / 2.0, 1.5);

  // The boxed preset draws a single box, so both rows have the same extent.
  const QImage block = renderSubtitle(size, text, preset("boxed"));
  EXPECT_EQ(rowExtent(block, firstRow), rowExtent(block, secondRow));
}

TEST(SubtitleRenderer, ProgressZeroHidesOnlyAnimatedCues) {
  const QSize size(480, 270);
  // Progress 0 hides every animated style entirely. A style without animation ignores progress and
  // draws as when settled, up to glyph-cache noise.
  for (CueAnimation animation : {CueAnimation::fade, CueAnimation::pop, CueAnimation::slide})
    EXPECT_TRUE(
        isEmpty(renderSubtitle(size, "Xin chào", kDefaultStyle.copyWith({.animation = animation}), {.progress = 0})));
  const QImage settled = renderSubtitle(size, "Xin chào", kDefaultStyle);
  EXPECT_FALSE(isEmpty(settled));
  EXPECT_TRUE(nearlyEqual(renderSubtitle(size, "Xin chào", kDefaultStyle, {.progress = 0}), settled));
}

TEST(SubtitleRenderer, PopFadesInThreeTimesFaster) {
  // The box is made opaque so that maxAlpha reads the animation's opacity directly.
  const SubtitleStyle pop = preset("boxed").copyWith({.animation = CueAnimation::pop, .boxColor = 0xFF000000});
  // Pop fades three times faster than fade: 0.1 gives 0.3 × 255 ≈ 77, and 0.5 is already 255,
  // while fade at 0.5 gives about 128.
  EXPECT_NEAR(maxAlpha(renderSubtitle({480, 270}, "Xin chào", pop, {.progress = 0.1})), 0.3 * 255, 2);
  EXPECT_EQ(maxAlpha(renderSubtitle({480, 270}, "Xin chào", pop, {.progress = 0.5})), 255);
  const SubtitleStyle fade = pop.copyWith({.animation = CueAnimation::fade});
  EXPECT_NEAR(maxAlpha(renderSubtitle({480, 270}, "Xin chào", fade, {.progress = 0.5})), 0.5 * 255, 2);
}

TEST(SubtitleRenderer, SlideRisesIntoPlace) {
  const SubtitleStyle slide = preset("boxed").copyWith({.animation = CueAnimation::slide, .boxColor = 0xFF000000});
  const QSize size(480, 270);
  const double settled = bottomEdge(renderSubtitle(size, "Xin chào", slide), 240, 255);
  const double early = bottomEdge(renderSubtitle(size, "Xin chào", slide, {.progress = 0.2}), 240, 255);
  // At progress 0.2 the block still sits lower than settled: more than one pixel, but less than
  // one font height (270 × fontSizeRatio) below.
  EXPECT_GT(early, settled + 1);
  EXPECT_LT(early, settled + 270 * slide.fontSizeRatio + 1);
}

TEST(SubtitleRenderer, ExtraLinesStackUnderTheCue) {
  const QSize size(1080, 1920);
  const SubtitleStyle style = kDefaultStyle;
  const SubtitleExtras extras{.pinyin = "ni hao", .second = "Hello"};
  // Pinyin and the second line add two blocks under the main cue.
  const std::vector<SubtitleBlock> blocks = subtitleBlocks(size, QStringLiteral("你好"), style, extras);
  ASSERT_EQ(blocks.size(), 3u);
  // With the default ratio the main size is 64.8 and the gap is 9.72. The extra lines use 0.55 and
  // 0.62 of the main size.
  const double mainSize = 1080 * style.fontSizeRatio, gap = 0.15 * mainSize;
  EXPECT_DOUBLE_EQ(blocks[1].fontSize, mainSize * 0.55);
  EXPECT_DOUBLE_EQ(blocks[2].fontSize, mainSize * 0.62);
  EXPECT_NEAR(blocks[1].rect.top(), blocks[0].rect.bottom() + gap, 1e-6);
  EXPECT_NEAR(blocks[2].rect.top(), blocks[1].rect.bottom() + gap, 1e-6);
  // The whole stack, not the main cue, ends on the portrait 0.78 bottom line.
  EXPECT_NEAR(blocks[2].rect.bottom(), 0.78 * 1920, 1e-6);

  const std::vector<SubtitleBlock> blank =
      subtitleBlocks(size, QStringLiteral("你好"), style, {.second = QStringLiteral("   ")});
  // A second line holding only whitespace adds no block and leaves the cue on the bottom line.
  EXPECT_EQ(blank.size(), 1u);
  EXPECT_NEAR(blank[0].rect.bottom(), 0.78 * 1920, 1e-6);
}

TEST(SubtitleRenderer, ExtraLinesAreLimitedToTwoLinesAndKeepTheirCase) {
  const SubtitleStyle style = preset("outline");
  const std::vector<SubtitleBlock> blocks = subtitleBlocks({540, 960}, "xin", style, {.second = words(80)});
  ASSERT_EQ(blocks.size(), 2u);
  // The second line wraps to at most two lines with an ellipsis. It keeps its lower case although
  // the outline preset upper-cases the main cue.
  EXPECT_EQ(blocks[1].lines.size(), 2);
  EXPECT_TRUE(blocks[1].lines.last().endsWith(QStringLiteral("…")));
  EXPECT_TRUE(blocks[1].lines.first().startsWith(QStringLiteral("từ")));
}

TEST(SubtitleRenderer, BarTrackAndFill) {
  SubtitleStyle style = kDefaultStyle.copyWith({.bar = BarPos::bottom, .barColor = 0xFFDDF59A});
  // Progress 0.5 fills columns 0 to 959 with barColor and leaves 960 to 1919 as the translucent
  // black track.
  const QImage image = render({1920, 1080}, [&](QPainter &p, QSizeF s) { paintBar(p, s, style, 0.5); });
  // 1080 × 0.012 = 12.96 pixels high, at the bottom.
  EXPECT_EQ(image.pixel(10, 1075), style.barColor);
  EXPECT_EQ(image.pixel(959, 1079), style.barColor);
  EXPECT_EQ(image.pixel(960, 1075), qRgba(0, 0, 0, 0x33));
  EXPECT_EQ(image.pixel(1919, 1075), qRgba(0, 0, 0, 0x33));
  EXPECT_EQ(qAlpha(image.pixel(10, 1066)), 0);
  // Summing alpha down column 10 recovers the 12.96-pixel thickness, and the bar's bottom edge
  // lies exactly on 1080.
  EXPECT_NEAR(bottomEdge(image, 10, 255) - 1080, 0, 1e-9);
  int covered = 0;
  for (int y = 1060; y < 1080; ++y) covered += qAlpha(image.pixel(10, y));
  EXPECT_NEAR(covered / 255.0, 12.96, 0.05);

  const QImage top =
      render({1920, 1080}, [&](QPainter &p, QSizeF s) { paintBar(p, s, style.copyWith({.bar = BarPos::top}), 2.0); });
  // At the top with progress 2.0 the last column is still filled, and nothing is drawn from row 14
  // down.
  EXPECT_EQ(top.pixel(1919, 0), style.barColor);
  EXPECT_EQ(qAlpha(top.pixel(10, 14)), 0);
  // Thickness is held to 3 … 24 pixels.
  const QImage tiny = render({100, 100}, [&](QPainter &p, QSizeF s) { paintBar(p, s, style, 1); });
  // On 100 × 100 the ratio gives only 1.2 pixels, so the minimum of 3 applies: rows 97 to 99 are
  // filled and row 96 is not.
  EXPECT_EQ(tiny.pixel(50, 97), style.barColor);
  EXPECT_EQ(qAlpha(tiny.pixel(50, 96)), 0);
}

TEST(SubtitleRenderer, FrameDrawsBarHookAndCue) {
  SubtitleStyle style = preset("boxed").copyWith({.bar = BarPos::top});
  const Segments cues = {Segment{0, 1000, "Xin chào", {}, std::nullopt}};
  // A FrameState reads {cue, word, progress, hook, bar}: -1 hides a cue, word or hook, and -2
  // hides the bar.
  auto frame = [&](FrameState state, std::optional<QString> hook) {
    return render({960, 540}, [&](QPainter &p, QSizeF s) { paintFrame(p, s, state, cues, style, hook, {}); });
  };
  // Bar step 40 alone colours row 2 of the top bar, and everything from row 20 down stays
  // transparent.
  const QImage bar = frame({-1, -1, 1, -1, 40}, std::nullopt);
  EXPECT_EQ(bar.pixel(100, 2), style.barColor);
  EXPECT_EQ(maxAlpha(bar.copy(0, 20, 960, 520)), 0);

  // The hook title is 1.3 times larger and its block ends at 28 % of the height.
  const QImage hook = frame({-1, -1, 1, 1, -2}, QStringLiteral("Tiêu đề"));
  const double hookSize = 540 * style.fontSizeRatio * 1.3;
  // The hook's box bottom is 0.28 × 540 = 151.2 plus 0.12 hook font sizes of padding.
  EXPECT_NEAR(bottomEdge(hook, 480, qAlpha(style.boxColor)), 0.28 * 540 + 0.12 * hookSize, 1.0);
  // The hook needs both a non-empty title and a visible hook state. Either one alone draws
  // nothing.
  EXPECT_TRUE(isEmpty(frame({-1, -1, 1, 1, -2}, QString())));
  EXPECT_TRUE(isEmpty(frame({-1, -1, 1, -1, -2}, QStringLiteral("Tiêu đề"))));

  const QImage cue = frame({0, -1, 1, -1, -2}, std::nullopt);
  EXPECT_GT(countColor(cue, style.color), 0);
  // Cue 0 alone is drawn on the landscape 0.92 bottom line, its box reaching 0.12 font sizes below
  // it.
  EXPECT_NEAR(bottomEdge(cue, 480, qAlpha(style.boxColor)), 0.92 * 540 + 0.12 * 540 * style.fontSizeRatio, 1.0);
}

TEST(SubtitleRenderer, FrameShowsPinyinAndTranslationOnlyWhenTheStyleAsks) {
  const Segments cues = {Segment{0, 1000, QStringLiteral("你好"), {}, QStringLiteral("Hello")}};
  int asked = 0;
  // Counts calls so the test can check that pinyinOf runs only when the style asks for pinyin, and
  // only once for the single cue.
  const PinyinOf pinyinOf = [&](const QString &) {
    ++asked;
    return QStringLiteral("nǐ hǎo");
  };
  auto paint = [&](const SubtitleStyle &style) {
    return render({540, 960}, [&](QPainter &p, QSizeF s) {
      paintFrame(p, s, {0, -1, 1, -1, -2}, cues, style, std::nullopt, pinyinOf);
    });
  };
  const QImage plain = paint(kDefaultStyle);
  EXPECT_EQ(asked, 0);
  const QImage both = paint(kDefaultStyle.copyWith({.bilingual = true, .pinyin = true}));
  EXPECT_EQ(asked, 1);
  // The extra lines push the cue up.
  auto topRow = [](const QImage &image) {
    for (int y = 0; y < image.height(); ++y)
      if (rowExtent(image, y).first >= 0) return y;
    return -1;
  };
  // The extra lines stack below the cue, so its first drawn row moves more than 40 pixels up.
  EXPECT_LT(topRow(both), topRow(plain) - 40);
}

TEST(SubtitleRenderer, CuePngsAreWrittenInOrderAtTheExactSize) {
  QTemporaryDir tmp;
  // The nested folder does not exist yet, so renderCuePngs must create it.
  const QString dir = tmp.filePath("nested/cues");
  std::vector<CueFrame> frames;
  for (int i = 0; i < 3; ++i)
    frames.push_back({i * 1000, i * 1000 + 500, [i](QPainter &p, QSizeF) { p.fillRect(10 * i, 0, 10, 10, Qt::red); }});
  const std::vector<CueImage> images = renderCuePngs(dir, frames, 64, 36);
  ASSERT_EQ(images.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    // Names are "cue_" plus a four-digit zero-padded index, in frame order, with each frame's
    // times carried over.
    EXPECT_EQ(QFileInfo(images[i].path).fileName(), QStringLiteral("cue_000%1.png").arg(i));
    EXPECT_EQ(images[i].startMs, i * 1000);
    EXPECT_EQ(images[i].endMs, i * 1000 + 500);
    QImageReader reader(images[i].path);
    EXPECT_EQ(reader.format(), "png");
    const QImage image = reader.read();
    EXPECT_EQ(image.size(), QSize(64, 36));
    EXPECT_TRUE(image.hasAlphaChannel());
    EXPECT_EQ(qAlpha(image.pixel(63, 35)), 0);
    // Each frame's red square, at x from 10i to 10i + 9, lands only in its own file, while the
    // corner stays transparent.
    EXPECT_EQ(image.pixel(10 * i + 5, 5), qRgb(255, 0, 0));
  }
  // toJson writes path, startMs and endMs in that order.
  EXPECT_EQ(images[0].toJson().dump(),
            "{\"path\":\"" + images[0].path.toStdString() + "\",\"startMs\":0,\"endMs\":500}");
}

TEST(SubtitleRenderer, CuePngsFailOnABadSizeBeforeWritingAnything) {
  QTemporaryDir tmp;
  const QString dir = tmp.filePath("cues");
  const std::vector<CueFrame> frames = {{0, 100, {}}};
  // A zero width throws UserError before the folder is created. With no frames, even a 0 × 0 size
  // returns an empty list without throwing.
  EXPECT_THROW(renderCuePngs(dir, frames, 0, 100), UserError);
  EXPECT_FALSE(QDir(dir).exists());
  EXPECT_TRUE(renderCuePngs(dir, {}, 0, 0).empty());
}

TEST(SubtitleRenderer, CuePngsReportAWriteFailure) {
  QTemporaryDir tmp;
  const QString dir = tmp.filePath("cues");
  // A folder named like the second file makes that write fail.
  QDir().mkpath(dir + "/cue_0001.png");  // a folder where the second image should go
  const std::vector<CueFrame> frames = {{0, 100, {}}, {100, 200, {}}};
  EXPECT_THROW(renderCuePngs(dir, frames, 8, 8), UserError);
  // The first file, written before the failure, is left in place.
  EXPECT_TRUE(QFileInfo(dir + "/cue_0000.png").isFile());
}

TEST(SubtitleRenderer, CuePngsStopWhenCancelled) {
  QTemporaryDir tmp;
  int painted = 0;
  std::vector<CueFrame> frames(5, CueFrame{0, 100, [&](QPainter &, QSizeF) { ++painted; }});
  // Once two frames have been painted the cancel callback returns true, so rendering stops with
  // two images and cue_0002.png is never written.
  const std::vector<CueImage> images = renderCuePngs(tmp.path(), frames, 8, 8, [&] { return painted >= 2; });
  EXPECT_EQ(images.size(), 2u);
  EXPECT_FALSE(QFileInfo::exists(tmp.filePath("cue_0002.png")));
}

TEST(SubtitleRenderer, CuePngsRunOnAWorker) {
  QTemporaryDir tmp;
  std::vector<CueFrame> frames = {
      {0, 100, [](QPainter &p, QSizeF s) { paintSubtitle(p, s, QStringLiteral("Xin chào"), kDefaultStyle); }}};
  // The future yields the same kind of list as the blocking call, and the painted text must reach
  // the file.
  QFuture<std::vector<CueImage>> future = renderCuePngsAsync(tmp.path(), frames, 320, 180);
  future.waitForFinished();
  ASSERT_EQ(future.result().size(), 1u);
  EXPECT_FALSE(isEmpty(QImage(future.result()[0].path)));
}

// A player keeps only the parts' areas of the canvas: nothing may be drawn outside them,
// whatever the style, state, accents or animation.
TEST(SubtitleRenderer, FramePartsHoldEverythingTheFrameDraws) {
  // This style stacks shadow, outline and capitals, which all widen what is drawn around the
  // glyphs.
  SubtitleStyle shadowed = preset("outline");
  shadowed.shadow = true;
  shadowed.uppercase = true;
  SubtitleStyle lines = preset("boxed");
  lines.box = BoxMode::perLine;
  struct Case {
    const char *name;
    QSize size;
    SubtitleStyle style;
    FrameState state;
    QString text;
  };
  // Stacked Vietnamese diacritics, descenders (g, j) and a long run of words push ink above, below
  // and across the line boxes. An area measured too tight would miss those pixels.
  const QString accents = QStringLiteral("Ẫ Ỗ Ữ Ặ ẪỖỮ Ặ Ậ Ẩ ỷ ỹ gj — một câu rất dài để xuống dòng vài lần nữa");
  // Cases mix orientations, styles and states: karaoke on word 3, per-line boxes, a hook with bar
  // step 40, pop and slide mid-animation, extra lines under Chinese text, and position 0.0, which
  // puts the bottom line on the frame's lower edge.
  const Case cases[] = {
      {"karaoke", {1080, 1920}, preset("highlight").copyWith({.karaoke = true}), {0, 3, 1, -1, -2}, accents},
      {"shadow, capitals", {1080, 1920}, shadowed, {0, -1, 1, -1, -2}, accents},
      {"lines boxed", {1920, 1080}, lines, {0, -1, 1, -1, -2}, accents},
      {"hook and bar", {1080, 1920}, preset("boxed").copyWith({.bar = BarPos::bottom}), {0, -1, 1, 1, 40}, accents},
      {"pop", {1080, 1920}, preset("boxed").copyWith({.animation = CueAnimation::pop}), {0, -1, 0.5, 0.2, -2}, accents},
      {"slide", {1080, 1920}, shadowed.copyWith({.animation = CueAnimation::slide}), {0, -1, 0.3, -1, 11}, accents},
      {"pinyin and translation",
       {1080, 1920},
       preset("outline").copyWith({.bilingual = true, .pinyin = true}),
       {0, -1, 1, -1, -2},
       QStringLiteral("你好，今天我们聊聊字幕。")},
      {"low in the frame", {1920, 1080}, shadowed.copyWith({.position = 0.0}), {0, -1, 1, -1, -2}, accents},
  };
  const PinyinOf pinyinOf = [](const QString &) { return QStringLiteral("nǐ hǎo, jīntiān wǒmen liáoliáo zìmù."); };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Segments cues = {Segment{0, 4000, c.text, {}, QStringLiteral("Xin chào, hôm nay nói về phụ đề")}};
    const std::optional<QString> hook = QStringLiteral("Ỗ ẪM Ĩ: 5 mẹo làm phụ đề nhanh");
    const QImage full =
        render(c.size, [&](QPainter &p, QSizeF s) { paintFrame(p, s, c.state, cues, c.style, hook, pinyinOf); });
    // frameParts takes the same inputs as paintFrame, without the painter, so its areas can be
    // compared with the full render.
    const std::vector<FramePart> parts = frameParts(QSizeF(c.size), c.state, cues, c.style, hook, pinyinOf);
    ASSERT_FALSE(parts.empty());
    for (const FramePart &part : parts) EXPECT_TRUE(QRect(QPoint(0, 0), c.size).contains(part.area));
    int outside = 0;
    // Counts every drawn pixel that lies in none of the part areas.
    for (int y = 0; y < full.height(); ++y) {
      const QRgb *row = reinterpret_cast<const QRgb *>(full.constScanLine(y));
      for (int x = 0; x < full.width(); ++x)
        if (qAlpha(row[x]) > 0)
          outside +=
              std::none_of(parts.begin(), parts.end(), [&](const FramePart &part) { return part.area.contains(x, y); });
    }
    EXPECT_EQ(outside, 0);
    // And the areas are the text's, not the frame's.
    const QRect &cue = parts.back().area;
    // The last area, taken here as the cue's, must cover under 40 % of the canvas, so an area
    // equal to the whole frame cannot pass.
    EXPECT_LT(double(cue.width()) * cue.height(), 0.4 * c.size.width() * c.size.height());
  }
}
