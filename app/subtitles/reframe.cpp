/*
 * Maps frame keys to aspect ratios and fill modes to names and labels. From a source size it
 * derives whether a frame changes the shape, the even output size, which frames to offer and the
 * footer text. Unknown keys act as "source": no ratio, no reframe, and the source's size is kept.
 */
#include "subtitles/reframe.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vexila {

const QList<FrameOption> kFrames{
    {"source", QString::fromUtf8("Gốc"), std::nullopt},
    {"9:16", "9:16", 0.5625},
    {"4:5", "4:5", 0.8},
    {"1:1", "1:1", 1.0},
    {"16:9", "16:9", 16.0 / 9.0},
};

std::optional<double> ratioOf(const QString &key) {
  for (const FrameOption &frame : kFrames)
    if (frame.key == key) return frame.ratio;
  return std::nullopt;
}

namespace {

struct FillEntry {
  FrameFill fill;
  const char *name;
  const char *label;
};

constexpr std::array<FillEntry, 3> kFills{{
    {FrameFill::blur, "blur", "Nền mờ"},
    {FrameFill::black, "black", "Nền đen"},
    {FrameFill::crop, "crop", "Cắt cho đầy"},
}};

const FillEntry &entryOf(FrameFill fill) {
  for (const FillEntry &entry : kFills)
    if (entry.fill == fill) return entry;
  // A value missing from the table falls back to the first entry, blur.
  return kFills.front();
}

}  // namespace

QString fillName(FrameFill fill) { return QString::fromUtf8(entryOf(fill).name); }
QString fillLabel(FrameFill fill) { return QString::fromUtf8(entryOf(fill).label); }

FrameFill fillNamed(const QString &name) {
  for (const FillEntry &entry : kFills)
    if (name == QLatin1String(entry.name)) return entry.fill;
  return FrameFill::blur;
}

bool reframes(int width, int height, const QString &frame) {
  const std::optional<double> ratio = ratioOf(frame);
  if (!ratio || height <= 0) return false;
  // Example: 1920×1080 gives 1.7778, which is within 0.01 of 16:9, so there is no reframe.
  return std::abs(double(width) / height - *ratio) > 0.01;
}

QSize frameSize(int width, int height, const QString &frame) {
  const std::optional<double> ratio = ratioOf(frame);
  if (!ratio || width < 1 || height < 1) return {width, height};
  const double shortSide = std::min(width, height);
  // Wide ratios keep the short side as the height, so 1920×1080 at 1:1 gives 1080×1080. Tall
  // ratios keep it as the width, so 9:16 gives 1080 × 1080 / 0.5625 = 1080×1920.
  if (*ratio >= 1) return {even(*ratio * shortSide), even(shortSide)};
  return {even(shortSide), even(shortSide / *ratio)};
}

QList<FrameOption> framesFor(int width, int height) {
  QList<FrameOption> frames;
  for (const FrameOption &frame : kFrames)
    if (!frame.ratio || height <= 0 || reframes(width, height, frame.key)) frames.append(frame);
  return frames;
}

QString frameFooter(int width, int height, const QString &frame) {
  if (!reframes(width, height, frame)) return QStringLiteral(u"Giữ nguyên khung của video.");
  const QSize size = frameSize(width, height, frame);
  return QStringLiteral(u"Xuất %1×%2. Phụ đề tự xếp lại theo khung mới.").arg(size.width()).arg(size.height());
}

// Example: 1079.5 halves to 539.75, rounds to 540 and doubles to 1080. Tiny inputs still give 2.
int even(double x) { return std::max(2, 2 * int(std::round(x / 2))); }

}  // namespace vexila
