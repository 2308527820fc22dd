#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vexila::media {

// Keeps the display awake through the session's org.freedesktop.ScreenSaver service.
// Without a session bus or without the service it does nothing.
class ScreenInhibitor {
 public:
  // The service's cookie for a new inhibition, or nothing when none could be taken.
  static std::optional<uint32_t> inhibit(const QString &reason);
  static void release(uint32_t cookie);
};

}  // namespace vexila::media
