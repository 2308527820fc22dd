#pragma once

#include <QFuture>
#include <QString>

#include <optional>

class QWidget;

namespace vexila {

// The desktop's video library: an open panel in the user's Videos folder showing only videos.
// The chosen file's path, or none when cancelled. The file stays where it lies.
QFuture<std::optional<QString>> pickVideoFromLibrary(QWidget *context);

}  // namespace vexila
