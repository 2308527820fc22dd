#pragma once

#include "speech/download_error.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace vexila {

struct HttpDownloadRequest {
  QString url;
  QString partPath;  // the body is appended here, or written from the start (see have)
  qint64 have = 0;   // bytes already in the part file, asked for again from here with a range
  qint64 total = 0;  // size of the complete file; a body that would grow the file beyond it is refused
};

struct HttpDownloadCallbacks {
  std::function<void(qint64 have)> onProgress;  // bytes now in the part file; calls may be merged
  std::function<void(std::optional<DownloadError>)> finished;
};

// Fetches request.url into the part file with libcurl on a worker thread: a connection
// time-out of 20 s and no other, redirects followed by this code (at most five requests),
// resume with a range, the body streamed to disk. Callbacks run on the main thread. The work
// is a child of `owner`: destroying `owner` stops it silently. `cancelled` may be null.
void startHttpDownload(const HttpDownloadRequest &request, CancelFlag cancelled, QObject *owner,
                       HttpDownloadCallbacks callbacks);

}  // namespace vexila
