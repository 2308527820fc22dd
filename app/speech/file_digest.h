#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace vexila {

// Lower-case hexadecimal SHA-256 of the file at `path`, read in large blocks.
// None when the file cannot be read, or when `shouldStop` says yes before the end.
// Reads the whole file: call it on a worker thread.
std::optional<QString> fileSha256Hex(const QString &path, const std::function<bool()> &shouldStop = {});

}  // namespace vexila
