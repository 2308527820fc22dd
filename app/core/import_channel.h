#pragma once

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

namespace vexila {

// The application's side of the import channel "morvelin/import".
class ImportChannel {
 public:
  static constexpr const char *channelName = "morvelin/import";

  // Each replies a string or null.
  static QFuture<std::optional<QString>> takeSharedText();
  static QFuture<std::optional<QString>> takeShared();
  // The chosen file's path, or nothing when the user cancelled or another pick is open.
  static QFuture<std::optional<QString>> pickFile();

  // What the native side may send to the application; an empty function ignores that call.
  struct Listener {
    std::function<void(const QString &path)> shared;
    std::function<void(const QString &text)> sharedText;
    std::function<void()> sharedFailed;
  };
  // Installs the handler for calls from the native side (the home screen, while it exists);
  // every call is answered with null. `clearListener` removes it.
  static void setListener(Listener listener);
  static void clearListener();
};

}  // namespace vexila
