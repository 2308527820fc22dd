#pragma once

#include <QString>

#include <optional>

namespace vexila {

// The bracket a platform may put around a long job (a notification, a task in the dock).
// Linux desktops get none, so each operation completes at once and does nothing; the job
// runner still calls them where a platform would show something.
namespace background_work {
inline void begin(const QString & /*id*/, const QString & /*title*/) {}
inline void update(const QString & /*id*/, const QString & /*text*/) {}
inline void end(const std::optional<QString> & /*title*/, const std::optional<QString> & /*text*/) {}
}  // namespace background_work

}  // namespace vexila
