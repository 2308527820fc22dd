#pragma once

#include <QString>

#include <atomic>
#include <memory>

namespace vexila {

// Why a download did not complete; `message` is the Vietnamese sentence for the user.
struct DownloadError {
  enum class Kind {
    Network,    // no connection: host not found, refused, unreachable, reset
    Cancelled,  // the user stopped it
    Corrupt,    // the bytes received are not the model: the part file is useless
    Failed,     // anything else (HTTP status, redirects, a broken body, the disk)
  };
  Kind kind = Kind::Failed;
  QString message;
};

// Set from the main thread to stop a running download before its next chunk.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

inline DownloadError cancelledDownload() { return {DownloadError::Kind::Cancelled, QStringLiteral("Đã hủy")}; }

inline DownloadError noNetwork() {
  return {DownloadError::Kind::Network, QStringLiteral("Không có kết nối mạng. Phần đã tải được giữ lại.")};
}

inline DownloadError corruptDownload() {
  return {DownloadError::Kind::Corrupt, QStringLiteral("Tệp tải về bị hỏng (sai checksum), hãy thử lại")};
}

inline DownloadError failedDownload(const QString &message) { return {DownloadError::Kind::Failed, message}; }

}  // namespace vexila
