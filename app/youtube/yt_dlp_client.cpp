/*
 * Implements YoutubeStreamClient by running the yt-dlp program as a child process. `_info` runs
 * yt-dlp with -J and parses its JSON into the video's facts and audio streams, caching the answer
 * for the last id; `video` and `audioStreams` are both derived from it. `streamBytes` runs yt-dlp
 * writing the stream to standard output and hands each chunk to the callback. `_spawn` registers
 * every process in `_pending` with its failure callback, and `_fail` and `_forget` remove it, so
 * each request is settled at most once. `close` fails every pending request and every later spawn.
 */
#include "youtube/yt_dlp_client.h"

#include "core/json_file.h"
#include "core/user_error.h"
#include "youtube/youtube_errors.h"
#include "youtube/youtube_video_id.h"

#include <QProcess>
#include <QPromise>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <cmath>
#include <memory>

namespace vexila {

namespace {

// The program is looked up by this name on the search path.
const QString kProgram = QStringLiteral("yt-dlp");
// Options every call shares: one video, never a playlist; no chatter on standard error but errors.
const QStringList kQuiet = {"--no-playlist", "--no-warnings", "--quiet"};

// The facts of a video come as one JSON document of a few hundred kilobytes.
constexpr qint64 kMaxInfoBytes = kMaxJsonBytes;
constexpr int kLongestPlayableHeight = 720;

// A missing or non-string codec counts as "none", the same as the literal value.
bool isNone(const Json &codec) { return !codec.is_string() || codec.get<std::string>() == "none"; }

// An absent key or a value of the wrong type gives an empty string; `number` below gives 0.
QString text(const Json &object, const char *key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

double number(const Json &object, const char *key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_number() ? found->get<double>() : 0.0;
}

// The length in whole milliseconds of a duration given in seconds: through microseconds, so
// that 1800.001 s is 1800001 ms and not one less.
qint64 durationMs(const Json &info) {
  const double seconds = number(info, "duration");
  // NaN, infinite, non-positive or absurdly large durations give 0, which the audio job rejects as
  // out of range.
  if (!std::isfinite(seconds) || seconds <= 0 || seconds > 1e9) return 0;
  // For example, 2.5 s becomes 2,500,000 µs and then 2500 ms.
  return std::llround(seconds * 1e6) / 1000;
}

// The best stream with picture and sound that a local player opens: MP4 over HTTP, at most 720p.
QUrl playbackUrl(const Json &formats) {
  QUrl best;
  double bestHeight = -1;
  for (const Json &format : formats) {
    // Only formats that carry both video and audio are considered.
    if (!format.is_object() || isNone(format.value("vcodec", Json())) || isNone(format.value("acodec", Json())))
      continue;
    const double height = number(format, "height");
    const QUrl url(text(format, "url"));
    // Heights above 720 are skipped; a missing height counts as 0, which still beats the initial
    // −1. The strict comparison keeps the first of several formats with equal height.
    if (text(format, "ext") != "mp4" || height > kLongestPlayableHeight || height <= bestHeight) continue;
    if (url.scheme() != "https" && url.scheme() != "http" && url.scheme() != "file") continue;
    // http(s) URLs must also use an http-based protocol, while file URLs pass whatever protocol is
    // named.
    if (!text(format, "protocol").startsWith("http") && url.scheme() != "file") continue;
    best = url;
    bestHeight = height;
  }
  return best;
}

// The audio-only streams. A video with several audio tracks (dubbed languages) marks its default
// track "default" in the format's note; in a video without such marks every stream is default.
QList<YoutubeAudioStream> audioOnlyStreams(const Json &formats) {
  QList<YoutubeAudioStream> streams;
  bool marked = false;
  for (const Json &format : formats) {
    // Audio-only means the video codec is "none" and an audio codec is present.
    if (!format.is_object() || !isNone(format.value("vcodec", Json())) || isNone(format.value("acodec", Json())))
      continue;
    const QString note = text(format, "format_note");
    const bool isDefault = note.contains("default", Qt::CaseInsensitive);
    marked = marked || isDefault;
    // The bitrate is `abr` when positive, otherwise `tbr`, or 0 when neither is given.
    const double abr = number(format, "abr");
    const double size = number(format, "filesize");
    // A file size is kept only within [1, 1e15); anything else becomes −1 for unknown.
    streams.append({text(format, "format_id"), text(format, "acodec"), abr > 0 ? abr : number(format, "tbr"),
                    size >= 1 && size < 1e15 ? static_cast<qint64>(size) : -1, isDefault});
  }
  // When no format carries a default mark, every stream is treated as the default track.
  if (!marked) {
    for (YoutubeAudioStream &stream : streams) stream.defaultTrack = true;
  }
  return streams;
}

// The last line yt-dlp wrote on standard error, its own statement of what went wrong.
QString lastLine(const QByteArray &errors) {
  // Empty lines are skipped, so a trailing newline does not hide the last message.
  const QStringList lines = QString::fromUtf8(errors).split('\n', Qt::SkipEmptyParts);
  return lines.isEmpty() ? QString() : lines.last().trimmed();
}

std::exception_ptr failureOf(const QByteArray &errors, int exitCode) {
  static const QRegularExpression network(
      "urlopen error|timed out|Temporary failure in name resolution|Name or service not known|Network is "
      "unreachable|Connection (refused|reset|aborted)|Failed to resolve|Unable to connect|Errno -?[0-9]+",
      QRegularExpression::CaseInsensitiveOption);
  const QString line = lastLine(errors);
  const std::string what =
      ("yt-dlp: " + (line.isEmpty() ? "exit status " + QString::number(exitCode) : line)).toStdString();
  // The network patterns are searched in the whole of standard error, not only in its last line.
  if (network.match(QString::fromUtf8(errors)).hasMatch()) return std::make_exception_ptr(YoutubeNetworkError(what));
  return std::make_exception_ptr(std::runtime_error(what));
}

bool isFormatId(const QString &id) {
  // Requiring a letter or digit first means the id can never start with "-".
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_-]*$"));
  return pattern.match(id).hasMatch();
}

}  // namespace

struct YtDlpClient::Info {
  YoutubeVideo video;
  QList<YoutubeAudioStream> streams;
};

YtDlpClient::YtDlpClient(QObject *parent) : QObject(parent) {}

// Destroying the client fails its pending futures and kills any process still running.
YtDlpClient::~YtDlpClient() { close(); }

QString YtDlpClient::missingProgramText() {
  return QStringLiteral("Mở link YouTube cần chương trình yt-dlp. Hãy cài yt-dlp rồi thử lại.");
}

void YtDlpClient::close() {
  _closed = true;
  // The keys are copied first because `_fail` removes entries from `_pending` during the loop.
  const QList<QProcess *> processes = _pending.keys();
  for (QProcess *process : processes) _fail(process, std::make_exception_ptr(YoutubeClientClosed()));
}

QProcess *YtDlpClient::_spawn(const QStringList &arguments, Failure fail) {
  // Once closed, every new request fails at once and no process is started.
  if (_closed) {
    fail(std::make_exception_ptr(YoutubeClientClosed()));
    return nullptr;
  }
  const QString program = QStandardPaths::findExecutable(kProgram);
  if (program.isEmpty()) {
    fail(std::make_exception_ptr(UserError(missingProgramText())));
    return nullptr;
  }
  auto *process = new QProcess(this);
  _pending.insert(process, std::move(fail));
  connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
    // Only a failure to start is handled here; other outcomes arrive through `finished` or the
    // timers.
    if (error == QProcess::FailedToStart) _fail(process, std::make_exception_ptr(UserError(missingProgramText())));
  });
  process->start(program, arguments);
  return process;
}

void YtDlpClient::_forget(QProcess *process) {
  // Disconnecting from this client stops every handler of this request, including the timers'
  // handlers, from firing again.
  _pending.remove(process);
  process->disconnect(this);
  // A process that has already ended is deleted on the next event loop pass.
  if (process->state() == QProcess::NotRunning) {
    process->deleteLater();
    return;
  }
  // Killed, it lives on by itself until it has ended, whether or not this client still does.
  process->setParent(nullptr);
  connect(process, &QProcess::finished, process, &QObject::deleteLater);
  process->kill();
}

void YtDlpClient::_fail(QProcess *process, std::exception_ptr error) {
  // `value` gives an empty Failure for a process no longer pending, so a second outcome, such as a
  // time-out after `finished`, is ignored.
  const Failure fail = _pending.value(process);
  if (!fail) return;
  // The process is forgotten before the callback runs, so anything the callback triggers finds the
  // request already settled.
  _forget(process);
  fail(error);
}

QFuture<YtDlpClient::Info> YtDlpClient::_info(const QString &videoId, int timeoutMs) {
  auto promise = std::make_shared<QPromise<Info>>();
  promise->start();
  // Only the most recent id's answer is cached; a repeat request for it returns without starting a
  // process unless the client is closed.
  if (_cachedId == videoId && !_closed) {
    promise->addResult(*_cached);
    promise->finish();
    return promise->future();
  }
  const auto fail = [promise](std::exception_ptr error) {
    promise->setException(error);
    promise->finish();
  };
  // An id read back from a project file is checked again: nothing else ever reaches yt-dlp.
  if (!isYoutubeVideoId(videoId)) {
    fail(std::make_exception_ptr(std::runtime_error("yt-dlp: not a video id")));
    return promise->future();
  }
  // "--" ends the options, so the link is always read as an argument, never as an option.
  QProcess *process = _spawn(QStringList{"-J"} + kQuiet + QStringList{"--", youtubeWatchLink(videoId)}, fail);
  if (!process) return promise->future();

  auto output = std::make_shared<QByteArray>();
  connect(process, &QProcess::readyReadStandardOutput, this, [this, process, output] {
    *output += process->readAllStandardOutput();
    // Output beyond kMaxInfoBytes fails the request, and `_fail` kills the process.
    if (output->size() > kMaxInfoBytes)
      _fail(process, std::make_exception_ptr(std::runtime_error("yt-dlp: answer too long")));
  });
  // The timer is a child of the process, so it goes away with it; it limits the whole run to
  // `timeoutMs`.
  auto *timer = new QTimer(process);
  timer->setSingleShot(true);
  connect(timer, &QTimer::timeout, this, [this, process, timeoutMs] {
    _fail(process, std::make_exception_ptr(YoutubeNetworkError("yt-dlp: no answer within " +
                                                               std::to_string(timeoutMs / 1000) + " seconds")));
  });
  timer->start(timeoutMs);
  connect(process, &QProcess::finished, this, [this, process, output, promise, videoId](int exitCode) {
    *output += process->readAllStandardOutput();
    const QByteArray errors = process->readAllStandardError();
    if (process->exitStatus() != QProcess::NormalExit || exitCode != 0) {
      _fail(process, failureOf(errors, exitCode));
      return;
    }
    Info info;
    try {
      const Json json = parseJson(output->toStdString());
      if (!json.is_object()) throw JsonTypeError("not an object");
      // A missing "formats" counts as an empty array; a non-array value gives no playback URL and
      // no streams.
      const Json formats = json.value("formats", Json::array());
      // The video counts as live when "is_live" is true or "live_status" is "is_live".
      info.video = {text(json, "title"), durationMs(json),
                    json.value("is_live", Json(false)) == Json(true) || text(json, "live_status") == "is_live",
                    formats.is_array() ? playbackUrl(formats) : QUrl()};
      if (formats.is_array()) info.streams = audioOnlyStreams(formats);
    } catch (const std::exception &e) {
      _fail(process,
            std::make_exception_ptr(std::runtime_error(std::string("yt-dlp: unreadable answer: ") + e.what())));
      return;
    }
    // The cache is filled only after a fully parsed answer.
    _forget(process);
    _cachedId = videoId;
    _cached = std::make_shared<Info>(info);
    promise->addResult(info);
    promise->finish();
  });
  return promise->future();
}

QFuture<YoutubeVideo> YtDlpClient::video(const QString &videoId, int timeoutMs) {
  return _info(videoId, timeoutMs).then([](const Info &info) { return info.video; });
}

QFuture<QList<YoutubeAudioStream>> YtDlpClient::audioStreams(const QString &videoId, int timeoutMs) {
  return _info(videoId, timeoutMs).then([](const Info &info) { return info.streams; });
}

QFuture<void> YtDlpClient::streamBytes(const QString &videoId, const QString &streamId,
                                       std::function<void(const QByteArray &)> chunk) {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  const auto fail = [promise](std::exception_ptr error) {
    promise->setException(error);
    promise->finish();
  };
  // Both ids are checked before anything reaches yt-dlp.
  if (!isFormatId(streamId) || !isYoutubeVideoId(videoId)) {
    fail(std::make_exception_ptr(std::runtime_error("yt-dlp: unexpected format id")));
    return promise->future();
  }
  // "-o -" sends the stream to standard output, and "--no-part" keeps yt-dlp from writing a part
  // file.
  QProcess *process = _spawn(
      QStringList{"-f", streamId, "-o", "-", "--no-part"} + kQuiet + QStringList{"--", youtubeWatchLink(videoId)},
      fail);
  if (!process) return promise->future();

  // The idle timer restarts with each non-empty chunk, so it fails the stream only when no bytes
  // arrive for kStreamIdleMs, however long the whole download takes.
  auto *idle = new QTimer(process);
  idle->setSingleShot(true);
  connect(idle, &QTimer::timeout, this, [this, process] {
    _fail(process, std::make_exception_ptr(YoutubeNetworkError("yt-dlp: the stream stalled")));
  });
  idle->start(kStreamIdleMs);
  // Returns false when the chunk callback threw, in which case the request has already been failed
  // with that exception.
  const auto deliver = [this, process, idle, chunk = std::move(chunk)] {
    const QByteArray bytes = process->readAllStandardOutput();
    if (bytes.isEmpty()) return true;
    idle->start(kStreamIdleMs);
    try {
      chunk(bytes);
    } catch (...) {
      _fail(process, std::current_exception());
      return false;
    }
    return true;
  };
  connect(process, &QProcess::readyReadStandardOutput, this, deliver);
  connect(process, &QProcess::finished, this, [this, process, promise, deliver](int exitCode) {
    // Output remaining at exit is delivered first; handling stops if that delivery failed or the
    // request was already settled.
    if (!deliver() || !_pending.contains(process)) return;
    if (process->exitStatus() != QProcess::NormalExit || exitCode != 0) {
      _fail(process, failureOf(process->readAllStandardError(), exitCode));
      return;
    }
    _forget(process);
    // Success completes the future with no value.
    promise->finish();
  });
  return promise->future();
}

}  // namespace vexila
