/*
 * Turns exceptions from failed writes into sentences for the user. A std::system_error meaning a
 * full device or an exhausted quota gets the full-disk wording. Any other failure names the
 * unsaved item, adding the numeric error code when one is known.
 */
#include "core/write_failure.h"

#include <cerrno>
#include <system_error>

namespace vexila {

QString noSpaceText() { return QStringLiteral("Bộ nhớ máy đã đầy. Hãy giải phóng dung lượng rồi thử lại."); }

bool isNoSpace(const std::exception &error) {
  const auto *system = dynamic_cast<const std::system_error *>(&error);
  // The quota case compares only the raw value, whatever the error's category.
  return system && (system->code() == std::errc::no_space_on_device || system->code().value() == EDQUOT);
}

QString writeFailureText(const std::exception &error, const QString &what) {
  if (isNoSpace(error)) {
    return "Bộ nhớ máy đã đầy nên chưa lưu được " + what + ". Hãy giải phóng dung lượng rồi thử lại.";
  }
  const auto *system = dynamic_cast<const std::system_error *>(&error);
  const QString code = system ? QStringLiteral(" (mã lỗi %1)").arg(system->code().value()) : QString();
  return "Không lưu được " + what + code + ". Hãy kiểm tra thư mục dữ liệu rồi thử lại.";
}

}  // namespace vexila
