#pragma once

#include <QString>

#include <stdexcept>

namespace vexila {

// A failure that already carries its finished sentence for the user, in Vietnamese. Whoever
// catches it shows the sentence as it stands (a screen in its message, the command line on
// standard error); nothing rewords it on the way.
class UserError : public std::runtime_error {
 public:
  // How the work ended; the command line turns it into its exit status.
  enum class Kind { Failure, Usage, Stopped };

  explicit UserError(const QString &message, Kind kind = Kind::Failure)
      : std::runtime_error(message.toStdString()), _message(message), _kind(kind) {}

  const QString &message() const { return _message; }
  Kind kind() const { return _kind; }

 private:
  QString _message;
  Kind _kind;
};

}  // namespace vexila
