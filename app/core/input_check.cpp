/*
 * Checks a probed video before work starts, and formats the durations and byte counts its messages
 * show. checkInput runs five checks in turn, each appending Vietnamese messages marked blocking or
 * not. It then moves the blocking ones to the front with a stable partition, keeping each group's
 * order. The limits are at least 1 s, at most 30 min, a warning above 5 min, and free space for
 * the file, the decoded audio and a 100 MB margin.
 */
#include "core/input_check.h"

#include <QHash>

#include <algorithm>

namespace vexila {

namespace {

constexpr qint64 kShortestMs = 1000;
constexpr qint64 kLongestMs = 1800000;
constexpr qint64 kLongWarningMs = 300000;
// Raw audio: 16 000 samples a second of 4-byte floats.
constexpr qint64 kAudioBytesPerMs = 64;
constexpr qint64 kSafetyMarginBytes = 100000000;

QString codecName(const QString &mime) {
  static const QHash<QString, QString> names = {
      {"video/avc", "H.264"},
      {"video/hevc", "HEVC"},
      {"video/av01", "AV1"},
      {"video/x-vnd.on2.vp9", "VP9"},
      {"video/dolby-vision", "Dolby Vision"},
      {"audio/mp4a-latm", "AAC"},
      {"audio/opus", "Opus"},
      {"audio/ac3", "AC-3"},
      {"audio/eac3", "E-AC-3"},
  };
  if (const auto it = names.constFind(mime); it != names.cend()) return *it;
  // An unknown type shows its subtype in parentheses, e.g. "video/mpeg" gives "(mpeg)"; a string
  // without a slash is shown whole.
  return u'(' + mime.mid(mime.lastIndexOf(u'/') + 1) + u')';
}

QString twoDigits(qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// A byte count / unit rounded half away from zero to `decimals` (0 or 1) places, in integers
// so that no binary fraction decides a half. Byte counts are never negative.
QString scaled(qint64 bytes, qint64 unit, int decimals) {
  // With one decimal the step is a tenth of the unit. For example, 1 234 567 989 bytes in GB gives
  // (1 234 567 989 + 50 000 000) / 100 000 000 = 12 steps, shown as "1.2".
  const qint64 step = decimals == 1 ? unit / 10 : unit;
  const qint64 steps = (std::max<qint64>(bytes, 0) + step / 2) / step;
  return decimals == 1 ? QStringLiteral("%1.%2").arg(steps / 10).arg(steps % 10) : QString::number(steps);
}

void checkPicture(const VideoInfo &info, QList<InputIssue> &issues) {
  if (info.videoMime.isEmpty()) {
    issues.append({QStringLiteral(u"File này không có hình ảnh video. Hãy chọn một file video "
                                  u"(MP4, MOV…)."),
                   true});
  } else if (!info.videoDecodable) {
    issues.append({QStringLiteral(u"Máy chưa đọc được định dạng hình ") + codecName(info.videoMime) +
                       QStringLiteral(u". Hãy chuyển sang MP4 (H.264) rồi chọn lại."),
                   true});
  }
}

void checkSound(const VideoInfo &info, QList<InputIssue> &issues) {
  if (info.audioMime.isEmpty()) {
    issues.append({QStringLiteral(u"Video không có âm thanh nên không tạo được phụ đề."), true});
  } else if (!info.audioDecodable) {
    issues.append({QStringLiteral(u"Máy chưa đọc được âm thanh ") + codecName(info.audioMime) +
                       QStringLiteral(u". Hãy chuyển sang MP4 (âm thanh AAC) rồi chọn lại."),
                   true});
  }
}

void checkLength(const VideoInfo &info, QList<InputIssue> &issues) {
  const qint64 d = info.durationMs;
  // The bounds themselves pass: exactly 1000 ms gives no issue, and exactly 1 800 000 ms gets only
  // the non-blocking warning.
  if (d < kShortestMs) {
    issues.append({QStringLiteral(u"Video quá ngắn (dưới 1 giây)."), true});
  } else if (d > kLongestMs) {
    issues.append({QStringLiteral(u"Video dài ") + formatDuration(d) + QStringLiteral(u", quá giới hạn ") +
                       formatDuration(kLongestMs) + QStringLiteral(u". Hãy cắt ngắn rồi chọn lại."),
                   true});
  } else if (d > kLongWarningMs) {
    issues.append({QStringLiteral(u"Video dài ") + formatDuration(d) +
                       QStringLiteral(u". Nhận diện có thể mất nhiều phút và tốn pin; hãy giữ app "
                                      u"mở trong lúc chạy."),
                   false});
  }
}

void checkSpace(const VideoInfo &info, qint64 freeBytes, QList<InputIssue> &issues) {
  // Example: a 50 000 000-byte file lasting 10 min needs 50 000 000 + 600 000 × 64 + 100 000 000 =
  // 188 400 000 bytes.
  const qint64 need = neededBytes(info.fileBytes, info.durationMs);
  if (freeBytes < need) {
    issues.append({QStringLiteral(u"Không đủ bộ nhớ: cần khoảng ") + formatBytes(need) + QStringLiteral(u", máy còn ") +
                       formatBytes(freeBytes) + QStringLiteral(u". Hãy xóa bớt dữ liệu rồi thử lại."),
                   true});
  }
}

void checkHdr(const VideoInfo &info, QList<InputIssue> &issues) {
  if (info.hdr) {
    issues.append({QStringLiteral(u"Đây là video HDR. Video xuất ra có thể hơi khác màu so với "
                                  u"bản gốc."),
                   false});
  }
}

}  // namespace

qint64 neededBytes(qint64 fileBytes, qint64 durationMs) {
  return fileBytes + durationMs * kAudioBytesPerMs + kSafetyMarginBytes;
}

QList<InputIssue> checkInput(const VideoInfo &info, qint64 freeBytes) {
  QList<InputIssue> issues;
  checkPicture(info, issues);
  checkSound(info, issues);
  checkLength(info, issues);
  checkSpace(info, freeBytes, issues);
  checkHdr(info, issues);
  std::stable_partition(issues.begin(), issues.end(), [](const InputIssue &issue) { return issue.blocking; });
  return issues;
}

QString formatDuration(qint64 ms) {
  const qint64 s = ms / 1000;
  const qint64 m = ms / 60000;
  // Below an hour this shows minutes and seconds, e.g. 125 000 ms gives "2:05"; from an hour on, 3
  // 725 000 ms gives "1:02:05".
  if (s < 3600) return QString::number(m) + u':' + twoDigits(s % 60);
  return QString::number(ms / 3600000) + u':' + twoDigits(m % 60) + u':' + twoDigits(s % 60);
}

QString formatBytes(qint64 bytes) {
  // From 1 GB on, the size is shown in GB with one decimal. Below 10 MB it is MB with one decimal,
  // else whole MB: 5 250 000 gives "5.3 MB" and 250 000 000 gives "250 MB".
  if (bytes >= 1000000000) return scaled(bytes, 1000000000, 1) + QStringLiteral(" GB");
  return scaled(bytes, 1000000, bytes < 10000000 ? 1 : 0) + QStringLiteral(" MB");
}

}  // namespace vexila
