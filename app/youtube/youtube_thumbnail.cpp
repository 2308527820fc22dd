/*
 * Downloads a video's thumbnail with libcurl on a worker thread, checks that it decodes as a JPEG
 * of bounded size, and writes it atomically to the target path. `fetchYoutubeThumbnail` builds the
 * address from a checked id and hands `fetchAndStore` to `runInBackground`. `download` collects
 * the body through `appendBody` within the byte cap and polls `checkStop`, so a stop request
 * aborts the transfer. Any failure gives `false` rather than an exception.
 */
#include "youtube/youtube_thumbnail.h"

#include "core/atomic_file.h"
#include "speech/curl_handles.h"
#include "speech/worker_thread.h"
#include "youtube/youtube_video_id.h"

#include <QBuffer>
#include <QImageReader>

#include <system_error>

namespace vexila {

namespace {

// Curl takes these limits in seconds: 10 s to connect and 30 s for the whole transfer.
constexpr long kConnectTimeoutSeconds = 10;
constexpr long kTransferTimeoutSeconds = 30;
constexpr int kMaxSide = 4096;  // a card picture has no business being larger

// The downloaded body, plus whether it was abandoned for exceeding the cap.
struct Body {
  QByteArray bytes;
  bool tooLarge = false;
};

// Curl's write callback. Returning 0, fewer bytes than given, makes curl abort the transfer with a
// write error.
size_t appendBody(char *data, size_t size, size_t count, void *target) {
  auto *body = static_cast<Body *>(target);
  const size_t bytes = size * count;
  // With the 2,097,152-byte cap, a body holding 2,000,000 bytes that receives 100,000 more is
  // abandoned.
  if (body->bytes.size() + qint64(bytes) > kYoutubeThumbnailMaxBytes) {
    body->tooLarge = true;
    return 0;
  }
  body->bytes.append(data, qsizetype(bytes));
  return bytes;
}

// Curl's progress callback, which runs during the transfer because NOPROGRESS is off; a nonzero
// return aborts the transfer.
int checkStop(void *worker, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const WorkerThread *>(worker)->stopRequested() ? 1 : 0;
}

// The body of a 200 answer at `url`, or nothing.
std::optional<QByteArray> download(const QString &url, const WorkerThread &worker) {
  const CurlHandle curl = newCurlHandle();
  if (!curl) return std::nullopt;
  Body body;
  const QByteArray address = url.toUtf8();
  CURL *handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, address.constData());
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  // Only http and https are allowed, and redirects are not followed.
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, kTransferTimeoutSeconds);
  // This rejects a transfer whose announced length exceeds the cap; `appendBody` still enforces
  // the cap when no length is announced.
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(kYoutubeThumbnailMaxBytes));
  curl_easy_setopt(handle, CURLOPT_USERAGENT, "Vexila");
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &appendBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &checkStop);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &worker);
  // A failed transfer and an over-cap body both give nothing.
  if (curl_easy_perform(handle) != CURLE_OK || body.tooLarge) return std::nullopt;
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  // A non-200 status or an empty body gives nothing.
  if (status != 200 || body.bytes.isEmpty()) return std::nullopt;
  return body.bytes;
}

// Whether `bytes` hold a JPEG picture of a sensible size that decodes whole.
bool isJpegPicture(const QByteArray &bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "jpeg");
  // The reader is fixed to JPEG rather than guessing the format from the content, so any other
  // format fails to decode.
  reader.setDecideFormatFromContent(false);
  // The size is read from the header before decoding, so oversized pictures are rejected without
  // being decoded.
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > kMaxSide || size.height() > kMaxSide) return false;
  return !reader.read().isNull();
}

bool fetchAndStore(const QString &url, const QString &target, const WorkerThread &worker) {
  const std::optional<QByteArray> bytes = download(url, worker);
  // A stop requested after the download finished also means nothing is stored.
  if (!bytes || worker.stopRequested() || !isJpegPicture(*bytes)) return false;
  try {
    // The project may have been deleted meanwhile: its folder is then gone and the write fails.
    writeFileAtomically(target, *bytes);
    return true;
  } catch (const std::system_error &) {
    return false;
  }
}

}  // namespace

QString youtubeThumbnailUrl(const QString &videoId, const QString &server) {
  // The id is checked first, so only a well-formed id ever becomes part of the address.
  if (!isYoutubeVideoId(videoId)) return {};
  return server + "/vi/" + videoId + "/hqdefault.jpg";
}

void fetchYoutubeThumbnail(const QString &videoId, const QString &target, QObject *owner,
                           std::function<void(bool stored)> done, const QString &server) {
  const QString url = youtubeThumbnailUrl(videoId, server);
  // For a bad id, `done` runs at once on the calling thread, without a worker.
  if (url.isEmpty()) {
    done(false);
    return;
  }
  runInBackground(
      owner, [url, target](WorkerThread &worker) { return fetchAndStore(url, target, worker); }, std::move(done));
}

}  // namespace vexila
