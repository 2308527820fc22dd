#pragma once

#include <QList>
#include <QString>

#include <optional>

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
