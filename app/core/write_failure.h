#pragma once

#include <QString>

#include <exception>

namespace vexila {

// The sentence for a full disk, wherever the pipeline meets one.
QString noSpaceText();

// True when `error` is a std::system_error for a full disk or an exhausted quota.
bool isNoSpace(const std::exception &error);

// The sentence for a failed write of `what` (the user's words for it, e.g. "phụ đề vừa nhận
// diện"): a full disk says so, any other failure names what was not saved.
QString writeFailureText(const std::exception &error, const QString &what);

}  // namespace vexila
