#pragma once

#include "core/segment.h"
#include "subtitles/subtitle_style.h"
#include "subtitles/timeline.h"

#include <QFuture>
#include <QPainter>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace vexila {

// Draws subtitles from a SubtitleStyle alone onto a canvas of any size: the editor's live
// overlay, the style previews and the transparent full-frame images of the export. Every
// measure derives from the canvas size, so a small preview and a 4K export look alike.

// Measures of the drawing that other renderings of a style (the ASS export) follow, as
// ratios of the main line's font size.
constexpr double kPinyinSizeFactor = 0.55;
constexpr double kSecondSizeFactor = 0.62;
constexpr double kShadowOffsetFactor = 0.06;  // the shadow lies this far below the text
constexpr QRgb kShadowColor = 0xCC000000;
constexpr double kBoxPaddingXFactor = 0.4;  // the box reaches this far beyond the text
constexpr double kBoxPaddingYFactor = 0.12;

// The styles the pinyin line and the translation line are drawn with.
SubtitleStyle pinyinLineStyle(const SubtitleStyle &style);
SubtitleStyle secondLineStyle(const SubtitleStyle &style);

// Height of the subtitle block's bottom above the frame's bottom, as a fraction of the frame's
// height: the style's position, else a default by the frame's shape.
double subtitleBottomRatio(QSizeF size, const SubtitleStyle &style);

// What a cue shows besides its text.
struct SubtitleExtras {
  int activeWord = -1;            // karaoke word among the display words, -1 for none
  QStringList keywords;           // normalised (lower-case) words drawn in the keyword colour
  std::optional<QString> pinyin;  // line under the text
  double progress = 1;            // entry animation, 0…1
  std::optional<QString> second;  // translation line, under the pinyin line
};

// Derives the pinyin line of a Chinese cue text.
using PinyinOf = std::function<QString(const QString &text)>;

// One cue (or the hook title) with its extra lines, box, outline, shadow and animation.
void paintSubtitle(QPainter &painter, QSizeF size, const QString &text, const SubtitleStyle &style,
                   const SubtitleExtras &extras = {});

// One part of a frame's drawing (the bar, the hook title or the cue), laid out once: `area`,
// in whole pixels of the canvas, holds every pixel `paint` may touch, so a player can keep
// just that part of the canvas.
struct FramePart {
  QRect area;
  std::function<void(QPainter &painter)> paint;
};

// Everything visible in `state`: the bar, then the hook title, then the cue, as parts
// drawn in that order.
std::vector<FramePart> frameParts(QSizeF size, const FrameState &state, const Segments &segments,
                                  const SubtitleStyle &style, const std::optional<QString> &hook,
                                  const PinyinOf &pinyinOf);
// The same drawn at once.
void paintFrame(QPainter &painter, QSizeF size, const FrameState &state, const Segments &segments,
                const SubtitleStyle &style, const std::optional<QString> &hook, const PinyinOf &pinyinOf);

// Where paintSubtitle puts its text before any animation: the main block first, then the
// pinyin and translation lines that are present. Each has the rectangle of its laid-out
// text (box padding not included), its lines as shown (capitals, "…") and its font size.
struct SubtitleBlock {
  QRectF rect;
  QStringList lines;
  double fontSize = 0;
};
std::vector<SubtitleBlock> subtitleBlocks(QSizeF size, const QString &text, const SubtitleStyle &style,
                                          const SubtitleExtras &extras = {});

// The progress bar at `value` (clamped to 0…1); nothing when the style has no bar.
void paintBar(QPainter &painter, QSizeF size, const SubtitleStyle &style, double value);

// The number of lines the main text wraps to at this size, without a line limit.
int subtitleLines(QSizeF size, const QString &text, const SubtitleStyle &style);

// One image of the export: what `paint` draws stays on screen from startMs to endMs.
struct CueFrame {
  qint64 startMs = 0;
  qint64 endMs = 0;
  std::function<void(QPainter &painter, QSizeF size)> paint;
};

// A written cue image: {"path", "startMs", "endMs"} for the burn-in compositor.
struct CueImage {
  QString path;
  qint64 startMs = 0;
  qint64 endMs = 0;
  Json toJson() const;
};

// Writes one transparent RGBA PNG of exactly width × height per frame, one after the other,
// as cue_0000.png, cue_0001.png… in `directory` (created with its parents). Throws
// UserError; images written before a failure stay. `cancelled`, when given, is asked
// between images and stops the work early (the result then holds the images written so far).
std::vector<CueImage> renderCuePngs(const QString &directory, const std::vector<CueFrame> &frames, int width,
                                    int height, const std::function<bool()> &cancelled = {});

// The same on a worker thread. The frames' paint routines run there, so they must hold
// copies of what they draw.
QFuture<std::vector<CueImage>> renderCuePngsAsync(const QString &directory, std::vector<CueFrame> frames, int width,
                                                  int height, std::function<bool()> cancelled = {});

}  // namespace vexila
