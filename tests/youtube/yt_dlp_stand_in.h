#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

// The stand-in yt-dlp of tests/youtube/stand_in, first on PATH while an object of this type
// lives, answering with the facts and audio it is given (see the script for its modes).
class YtDlpStandIn {
 public:
  explicit YtDlpStandIn(const QString &workDir) : _dir(workDir), _path(qgetenv("PATH")) {
    qputenv("PATH", QByteArray(VEXILA_SOURCE_DIR "/tests/youtube/stand_in:") + _path);
    qputenv("FAKE_YTDLP_INFO", QFile::encodeName(_dir.filePath("info.json")));
    qputenv("FAKE_YTDLP_LOG", QFile::encodeName(_dir.filePath("calls.log")));
    setInfo(info(6.0, {audioFormat("140", "mp4a.40.2", 129.5, -1)}));
  }
  ~YtDlpStandIn() {
    qputenv("PATH", _path);
    for (const char *name : {"FAKE_YTDLP_INFO", "FAKE_YTDLP_LOG", "FAKE_YTDLP_AUDIO", "FAKE_YTDLP_MODE",
                             "FAKE_YTDLP_CHUNK", "FAKE_YTDLP_DELAY", "FAKE_YTDLP_BYTES"})
      qunsetenv(name);
  }
  YtDlpStandIn(const YtDlpStandIn &) = delete;
  YtDlpStandIn &operator=(const YtDlpStandIn &) = delete;

  // The document `yt-dlp -J` prints: a title, a duration in seconds, a live flag and formats.
  static QJsonObject info(double seconds, std::initializer_list<QJsonObject> formats, bool live = false,
                          const QString &title = QStringLiteral("Bài hát thử")) {
    QJsonArray list;
    for (const QJsonObject &format : formats) list.append(format);
    return QJsonObject{{"id", "dQw4w9WgXcQ"}, {"title", title},  {"duration", seconds},
                       {"is_live", live},     {"formats", list}, {"live_status", live ? "is_live" : "not_live"}};
  }
  // An audio-only format; `size` below 0 leaves the size unknown, an empty `note` marks no track.
  static QJsonObject audioFormat(const QString &id, const QString &codec, double abr, qint64 size,
                                 const QString &note = QString()) {
    QJsonObject format{{"format_id", id},
                       {"acodec", codec},
                       {"vcodec", "none"},
                       {"abr", abr},
                       {"ext", codec.startsWith("mp4a") ? "m4a" : "webm"},
                       {"protocol", "https"},
                       {"url", "https://stand-in.invalid/" + id}};
    format.insert("filesize", size >= 0 ? QJsonValue(size) : QJsonValue());
    if (!note.isEmpty()) format.insert("format_note", note);
    return format;
  }
  // A format with picture and sound at `url`.
  static QJsonObject muxedFormat(const QString &id, const QString &ext, int height, const QString &url) {
    return {{"format_id", id}, {"acodec", "mp4a.40.2"}, {"vcodec", "avc1.42001E"},
            {"ext", ext},      {"height", height},      {"protocol", "https"},
            {"url", url}};
  }

  void setInfo(const QJsonObject &info) const {
    QFile file(_dir.filePath("info.json"));
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(info).toJson());
  }
  void setAudio(const QString &path) const { qputenv("FAKE_YTDLP_AUDIO", QFile::encodeName(path)); }
  void setMode(const char *mode) const { qputenv("FAKE_YTDLP_MODE", mode); }
  // Chunks of `bytes` with `seconds` after each.
  void setPace(int bytes, double seconds) const {
    qputenv("FAKE_YTDLP_CHUNK", QByteArray::number(bytes));
    qputenv("FAKE_YTDLP_DELAY", QByteArray::number(seconds));
  }
  void setByteLimit(qint64 bytes) const { qputenv("FAKE_YTDLP_BYTES", QByteArray::number(bytes)); }
  // The argument lists of the calls so far.
  QStringList calls() const {
    QFile file(_dir.filePath("calls.log"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  }

 private:
  QDir _dir;
  QByteArray _path;
};
