#pragma once

#include <QList>
#include <QSize>
#include <QString>

#include <optional>

namespace vexila {

// One output frame the user can choose: "source" keeps the video's own shape.
struct FrameOption {
  QString key;
  QString label;
  std::optional<double> ratio;  // width / height; none for "source"
};

// The frames in display order.
extern const QList<FrameOption> kFrames;

// The ratio of the frame `key`; none for "source" or a key not in the table.
std::optional<double> ratioOf(const QString &key);

// How the part of a reframed output that the picture does not cover is filled.
enum class FrameFill { blur, black, crop };

QString fillName(FrameFill fill);
QString fillLabel(FrameFill fill);
// The fill called `name`; blur for any other name.
FrameFill fillNamed(const QString &name);

// True when the frame has a ratio, the source has a height, and the source's shape differs
// from the ratio by more than 0.01.
bool reframes(int width, int height, const QString &frame);

// The output size in pixels: the source's shorter side kept, the other side from the
// frame's ratio, both even; the source's size when the frame has no ratio or the source
// has no size.
QSize frameSize(int width, int height, const QString &frame);

// The frames worth offering for a source of this size: every entry except those whose ratio
// is the source's own shape within 0.01 (choosing one would change nothing).
QList<FrameOption> framesFor(int width, int height);

// The frame sheet's footer: the output size and a word on the subtitles while the frame
// reframes the source, else that the video keeps its frame.
QString frameFooter(int width, int height, const QString &frame);

// 2 × (x / 2 rounded half away from zero), at least 2.
int even(double x);

}  // namespace vexila
