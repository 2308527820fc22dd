/*
 * Downloads one file with libcurl into a part file on a worker thread, resuming with a Range
 * header when bytes are already there. Transfer::run makes up to five requests on one easy handle
 * and follows redirects itself from the Location header. The header callback records each
 * response's status, Location and Content-Range. At the blank line ending the final headers, it
 * accepts or refuses the body and opens the part file for truncating or appending. The body and
 * progress callbacks write, count and watch for cancellation; a refusing callback records a Stop
 * reason that run turns into a DownloadError. startHttpDownload runs this in the background and
 * relays progress through a coalescing ProgressRelay.
 */
#include "speech/http_download.h"

#include "speech/curl_handles.h"
#include "speech/worker_thread.h"

#include <QFile>

#include <cerrno>
#include <memory>

namespace vexila {

namespace {

// Only connecting is timed; with no overall time-out, a long but live download is never cut off.
constexpr long kConnectTimeoutSeconds = 20;
// Counts requests, not redirects: the first request plus at most four redirects.
constexpr int kMaxRequests = 5;
// A large receive buffer means fewer, larger writes to the part file.
constexpr long kReceiveBufferBytes = 512 * 1024;

// 300 and 304 are not followed, so they end as BadStatus in onHeadersComplete.
bool isRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The address a location header points to, read relative to the address that sent it.
std::optional<QByteArray> resolveLocation(const QByteArray &current, const QByteArray &location) {
  CurlUrl url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, current.constData(), 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_URL, location.constData(), CURLU_URLENCODE) != CURLUE_OK)
    return std::nullopt;
  char *resolved = nullptr;
  if (curl_url_get(url.get(), CURLUPART_URL, &resolved, 0) != CURLUE_OK) return std::nullopt;
  QByteArray result(resolved);
  curl_free(resolved);
  return result;
}

// `detail` is curl's error buffer, emptied before each request; when curl left it empty, the
// generic text for the code is shown instead.
DownloadError errorFromCurl(CURLcode code, const char *detail) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:  // only the connection has a time-out
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      return noNetwork();
    case CURLE_PARTIAL_FILE:
      return failedDownload(QStringLiteral("Kết nối bị ngắt khi đang tải. Phần đã tải được giữ lại."));
    default:
      return failedDownload(QStringLiteral("Lỗi tải về: ") +
                            QString::fromUtf8(*detail ? detail : curl_easy_strerror(code)));
  }
}

DownloadError writeError(int error, const QString &reason) {
  // A full disk gets its own message; any other errno falls back to the file's error text.
  if (error == ENOSPC) return failedDownload(QStringLiteral("Không đủ dung lượng trống để lưu model."));
  return failedDownload(QStringLiteral("Không ghi được tệp model: ") + reason);
}

// One download on the worker thread: the requests, the redirects and the body.
class Transfer {
 public:
  // _have starts at the bytes already on disk and is reset to zero if the server answers 200
  // instead of 206.
  Transfer(HttpDownloadRequest request, std::function<bool()> shouldStop, std::function<void(qint64)> onProgress)
      : _request(std::move(request)),
        _shouldStop(std::move(shouldStop)),
        _onProgress(std::move(onProgress)),
        _have(_request.have) {}

  std::optional<DownloadError> run() {
    if (_shouldStop()) return cancelledDownload();
    CurlHandle curl = newCurlHandle();
    if (!curl) return failedDownload(QStringLiteral("Không khởi tạo được kết nối tải về."));
    // One header list serves every request, so each redirect hop also carries the Range header; it
    // must outlive all the perform calls below.
    CurlHeaders headers(rangeHeader());
    configure(curl.get(), headers.get());

    QByteArray url = _request.url.toUtf8();
    for (int made = 1;; ++made) {
      // Clears the previous hop's status, locations and error text; onHeaderLine repeats this at
      // each status line.
      beginResponse();
      curl_easy_setopt(curl.get(), CURLOPT_URL, url.constData());
      const CURLcode code = curl_easy_perform(curl.get());
      // A refusing callback makes curl fail with a generic write or abort code, so the recorded
      // reason is checked before that code.
      if (_stop != Stop::None) return stopError();
      if (code != CURLE_OK) return errorFromCurl(code, _curlError);
      if (!isRedirect(_status)) break;
      if (made == kMaxRequests) return failedDownload(QStringLiteral("Quá nhiều chuyển hướng"));
      // Exactly one Location header is required; zero or several are treated as an invalid
      // redirect.
      std::optional<QByteArray> next = _locations.size() == 1 ? resolveLocation(url, _locations.front()) : std::nullopt;
      if (!next) return failedDownload(QStringLiteral("Máy chủ chuyển hướng tới một địa chỉ không hợp lệ."));
      url = *next;
    }
    return finishBody();
  }

 private:
  enum class Stop { None, Cancelled, BadStatus, WrongRange, TooLarge, WriteFailed };

  // No list at all when nothing is kept, so a fresh download sends no Range header.
  curl_slist *rangeHeader() const {
    if (_request.have <= 0) return nullptr;
    const QByteArray range = "Range: bytes=" + QByteArray::number(_request.have) + "-";
    return curl_slist_append(nullptr, range.constData());
  }

  void configure(CURL *curl, curl_slist *headers) {
    // Keeps curl from using signals for DNS time-outs, which it would otherwise do on this worker
    // thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Redirects are followed by hand: never let one lead to a local file or another scheme.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Vexila");
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    // curl writes into this member buffer; the Transfer outlives the handle, which is local to
    // run.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, _curlError);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // curl takes plain function pointers, so static thunks receive `this` as their user data and
    // forward to the members.
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Transfer::headerThunk);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::bodyThunk);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    // Ticks arrive about once a second even while the server sends nothing, so a cancel
    // also ends a stalled connection.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::tickThunk);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
  }

  void beginResponse() {
    _status = 0;
    _headersDone = false;
    _locations.clear();
    _contentRange.clear();
    _curlError[0] = '\0';
  }

  static size_t headerThunk(char *data, size_t size, size_t count, void *self) {
    const size_t bytes = size * count;
    // Trimming removes the CR LF, so the blank line that ends the headers arrives empty. Returning
    // anything but `bytes` makes curl abort the request.
    return static_cast<Transfer *>(self)->onHeaderLine(QByteArray(data, qsizetype(bytes)).trimmed()) ? bytes : 0;
  }

  static size_t bodyThunk(char *data, size_t size, size_t count, void *self) {
    const size_t bytes = size * count;
    return static_cast<Transfer *>(self)->onBodyChunk(data, qint64(bytes)) ? bytes : 0;
  }

  // A non-zero return aborts the transfer; the Cancelled reason recorded first lets run report a
  // cancel rather than a curl error.
  static int tickThunk(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto *transfer = static_cast<Transfer *>(self);
    if (!transfer->_shouldStop()) return 0;
    transfer->stopWith(Stop::Cancelled);
    return 1;
  }

  bool onHeaderLine(const QByteArray &line) {
    if (line.startsWith("HTTP/")) {
      beginResponse();
      // "HTTP/1.1 206 Partial Content" gives 206; a status line without a number gives 0. Each
      // status line resets the state, so a "100 Continue" followed by the real answer works.
      _status = line.split(' ').value(1).toLong();
      return true;
    }
    if (_headersDone) return true;                                    // trailers after a chunked body
    if (line.isEmpty()) return _status < 200 || onHeadersComplete();  // 1xx answers are followed by the real one
    const qsizetype colon = line.indexOf(':');
    // Lines with no name before a colon are ignored.
    if (colon <= 0) return true;
    const QByteArray name = line.left(colon).trimmed().toLower();
    if (name == "location")
      _locations.append(line.mid(colon + 1).trimmed());
    else if (name == "content-range")
      _contentRange = line.mid(colon + 1).trimmed();
    return true;
  }

  bool onHeadersComplete() {
    _headersDone = true;
    if (isRedirect(_status)) return true;  // its body is drained and dropped
    // Any status other than a redirect, 200 or 206 refuses the body. For a 206, asking from byte
    // 100 requires "bytes 100-199/200".
    if (_status != 200 && _status != 206) return stopWith(Stop::BadStatus);
    if (_status == 200)
      _have = 0;  // the whole file follows: the server ignored the range, or none was asked
    else if (rangeStart() != _have)
      return stopWith(Stop::WrongRange);  // appending it would spoil what is kept
    return openPartFile();
  }

  // Where the body of a 206 answer begins in the file ("bytes 100-199/200"), -1 if unknown.
  qint64 rangeStart() const {
    if (!_contentRange.startsWith("bytes ")) return -1;
    bool ok = false;
    // After "bytes ", "100-199/200" is split at '-', giving "100".
    const qint64 start = _contentRange.mid(6).split('-').value(0).trimmed().toLongLong(&ok);
    return ok ? start : -1;
  }

  bool openPartFile() {
    _file.setFileName(_request.partPath);
    const QIODevice::OpenMode mode =
        QIODevice::WriteOnly | QIODevice::Unbuffered | (_have == 0 ? QIODevice::Truncate : QIODevice::Append);
    if (_file.open(mode)) return true;
    _writeErrno = errno;
    return stopWith(Stop::WriteFailed);
  }

  bool onBodyChunk(const char *data, qint64 bytes) {
    // The bodies of redirect answers are accepted and discarded.
    if (isRedirect(_status)) return true;
    // A body with no open file is refused without a reason, so curl's own write error is reported.
    if (!_file.isOpen()) return false;
    if (_shouldStop()) return stopWith(Stop::Cancelled);
    // Written as a difference so _have + bytes cannot overflow: total 200, have 150, a 60-byte
    // chunk exceeds 50 and the download is reported corrupt.
    if (bytes > _request.total - _have) return stopWith(Stop::TooLarge);
    if (_file.write(data, bytes) != bytes) {
      _writeErrno = errno;
      return stopWith(Stop::WriteFailed);
    }
    _have += bytes;
    _onProgress(_have);
    return true;
  }

  bool stopWith(Stop reason) {
    // The first reason wins; a later refusal in the same request does not overwrite it.
    if (_stop == Stop::None) _stop = reason;
    return false;
  }

  DownloadError stopError() const {
    switch (_stop) {
      case Stop::Cancelled:
        return cancelledDownload();
      case Stop::BadStatus:
        return failedDownload(QStringLiteral("HTTP ") + QString::number(_status));
      case Stop::WrongRange:
        return failedDownload(QStringLiteral("Máy chủ gửi sai phần còn thiếu của tệp. Phần đã tải được giữ lại."));
      case Stop::TooLarge:
        return corruptDownload();
      case Stop::WriteFailed:
      case Stop::None:
        break;
    }
    // A WriteFailed stop reports the errno saved when the open or write failed.
    return writeError(_writeErrno, _file.errorString());
  }

  std::optional<DownloadError> finishBody() {
    _file.close();
    // A failure while closing the file is reported like a write failure.
    if (_file.error() != QFileDevice::NoError) return writeError(errno, _file.errorString());
    // Without a length the server can end early without curl noticing.
    if (_have < _request.total)
      return failedDownload(QStringLiteral("Kết nối bị ngắt khi đang tải. Phần đã tải được giữ lại."));
    return std::nullopt;
  }

  const HttpDownloadRequest _request;
  const std::function<bool()> _shouldStop;
  const std::function<void(qint64)> _onProgress;
  qint64 _have;
  QFile _file;
  long _status = 0;
  bool _headersDone = false;
  QList<QByteArray> _locations;
  QByteArray _contentRange;
  Stop _stop = Stop::None;
  int _writeErrno = 0;
  char _curlError[CURL_ERROR_SIZE] = {};
};

// Hands the newest byte count to the main thread with at most one report waiting there,
// so a fast body does not flood the event queue.
struct ProgressRelay {
  // Both atomics are written on the worker thread and read on the main thread.
  std::atomic<qint64> have{0};
  std::atomic<bool> queued{false};
};

}  // namespace

void startHttpDownload(const HttpDownloadRequest &request, CancelFlag cancelled, QObject *owner,
                       HttpDownloadCallbacks callbacks) {
  auto relay = std::make_shared<ProgressRelay>();
  auto work = [relay, request, cancelled, onProgress = callbacks.onProgress](WorkerThread &worker) {
    // Captures the worker by reference; a null `cancelled` leaves only the worker's own stop
    // request.
    auto shouldStop = [&worker, cancelled] { return worker.stopRequested() || (cancelled && cancelled->load()); };
    auto report = [&worker, relay, onProgress](qint64 have) {
      relay->have = have;
      // exchange returns the old flag, so a report is posted only when none is waiting. The posted
      // call clears the flag before reading `have`, so a later byte count posts again. Three
      // chunks arriving before the main thread runs yield one call with the newest count.
      if (onProgress && !relay->queued.exchange(true))
        worker.post([relay, onProgress] {
          relay->queued = false;
          onProgress(relay->have);
        });
    };
    // The Transfer lives and runs entirely on the worker thread; its optional error becomes the
    // argument of `finished`.
    return Transfer(request, shouldStop, report).run();
  };
  runInBackground(owner, std::move(work), callbacks.finished);
}

}  // namespace vexila
