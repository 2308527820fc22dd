/*
 * Tests checkInput, which turns a clip's facts and the free space into an ordered list of refusals
 * and warnings. Also tests the duration and size formatters whose text those messages carry.
 */
#include "core/input_check.h"

#include <gtest/gtest.h>

using namespace vexila;

namespace vexila {

// Lets gtest print an issue as its kind and message, so a failed list comparison shows readable
// entries; it is found by argument lookup because it sits in vexila.
inline void PrintTo(const InputIssue &issue, std::ostream *os) {
  *os << (issue.blocking ? "block: " : "warn: ") << issue.message.toStdString();
}

}  // namespace vexila

namespace {

// Far more free space than any clip needs, so only the two space cases meet the space rule.
constexpr qint64 kPlenty = 1000000000000;

// A clip of the given length that passes every other check: picture and sound present and
// decodable, 5 000 000 bytes on disk.
VideoInfo goodClip(qint64 durationMs) {
  VideoInfo info;
  info.durationMs = durationMs;
  info.fileBytes = 5000000;
  info.videoMime = u"video/avc"_qs;
  info.videoDecodable = true;
  info.audioMime = u"audio/mp4a-latm"_qs;
  info.audioDecodable = true;
  return info;
}

// Blocking issues are refusals and non-blocking ones are warnings; the expected lists are built
// from these two.
InputIssue refusal(const QString &message) { return {message, true}; }
InputIssue warning(const QString &message) { return {message, false}; }

const QString kTooShort = u"Video quá ngắn (dưới 1 giây)."_qs;
const QString kNoPicture = u"File này không có hình ảnh video. Hãy chọn một file video (MP4, MOV…)."_qs;
const QString kNoSound = u"Video không có âm thanh nên không tạo được phụ đề."_qs;
const QString kHdr = u"Đây là video HDR. Video xuất ra có thể hơi khác màu so với bản gốc."_qs;

QString longWarning(const QString &length) {
  return u"Video dài "_qs + length + u". Nhận diện có thể mất nhiều phút và tốn pin; hãy giữ app mở trong lúc chạy."_qs;
}

TEST(CheckInput, RulesAndOrder) {
  VideoInfo nothing = goodClip(10000);
  nothing.videoMime.clear();
  nothing.audioMime.clear();
  // 600 000 ms is ten minutes, long enough to warn but not to refuse.
  VideoInfo hdrTen = goodClip(600000);
  hdrTen.hdr = true;
  // One millisecond past the 30-minute limit, so the length is refused while HDR still warns.
  VideoInfo hdrTooLong = goodClip(1800001);
  hdrTooLong.hdr = true;
  // An undecodable track is refused with a name for its format: a known type reads as a word, an
  // unlisted one as the part after the slash.
  VideoInfo dolby = goodClip(10000);
  dolby.videoMime = u"video/dolby-vision"_qs;
  dolby.videoDecodable = false;
  VideoInfo mp4v = goodClip(10000);
  mp4v.videoMime = u"video/mp4v"_qs;
  mp4v.videoDecodable = false;
  VideoInfo opus = goodClip(10000);
  opus.audioMime = u"audio/opus"_qs;
  opus.audioDecodable = false;

  // The two space cases show the space needed: the file's bytes, plus 64 bytes per millisecond,
  // plus 100 000 000. A 10 s clip needs 105 640 000 and a 10-minute one 143 400 000. A refusal is
  // listed ahead of the warnings.
  const struct {
    const char *name;
    VideoInfo info;
    qint64 freeBytes;
    QList<InputIssue> issues;
  } cases[] = {
      {"a good clip", goodClip(10000), kPlenty, {}},
      {"999 ms is too short", goodClip(999), kPlenty, {refusal(kTooShort)}},
      {"1000 ms is fine", goodClip(1000), kPlenty, {}},
      {"exactly 30 minutes only warns", goodClip(1800000), kPlenty, {warning(longWarning(u"30:00"_qs))}},
      {"one ms past 30 minutes is refused",
       goodClip(1800001),
       kPlenty,
       {refusal(u"Video dài 30:00, quá giới hạn 30:00. Hãy cắt ngắn rồi chọn lại."_qs)}},
      {"exactly 5 minutes gets no warning", goodClip(300000), kPlenty, {}},
      {"one ms past 5 minutes warns", goodClip(300001), kPlenty, {warning(longWarning(u"5:00"_qs))}},
      {"neither picture nor sound: picture first", nothing, kPlenty, {refusal(kNoPicture), refusal(kNoSound)}},
      {"HDR of 10 minutes: length first, then HDR",
       hdrTen,
       kPlenty,
       {warning(longWarning(u"10:00"_qs)), warning(kHdr)}},
      {"too long and HDR",
       hdrTooLong,
       kPlenty,
       {refusal(u"Video dài 30:00, quá giới hạn 30:00. Hãy cắt ngắn rồi chọn lại."_qs), warning(kHdr)}},
      {"Dolby Vision that cannot be decoded",
       dolby,
       kPlenty,
       {refusal(u"Máy chưa đọc được định dạng hình Dolby Vision. Hãy chuyển sang MP4 (H.264) rồi chọn lại."_qs)}},
      {"an unlisted codec shows its last part",
       mp4v,
       kPlenty,
       {refusal(u"Máy chưa đọc được định dạng hình (mp4v). Hãy chuyển sang MP4 (H.264) rồi chọn lại."_qs)}},
      {"undecodable sound",
       opus,
       kPlenty,
       {refusal(u"Máy chưa đọc được âm thanh Opus. Hãy chuyển sang MP4 (âm thanh AAC) rồi chọn lại."_qs)}},
      {"exactly enough space", goodClip(10000), 5000000 + 640000 + 100000000, {}},
      {"one byte short of space, after the warnings are sorted",
       hdrTen,
       5000000 + 38400000 + 100000000 - 1,
       {refusal(u"Không đủ bộ nhớ: cần khoảng 143 MB, máy còn 143 MB. Hãy xóa bớt dữ liệu rồi thử lại."_qs),
        warning(longWarning(u"10:00"_qs)), warning(kHdr)}},
  };
  for (const auto &c : cases) EXPECT_EQ(checkInput(c.info, c.freeBytes), c.issues) << c.name;
}

// Under an hour the text is m:ss and from 3 600 000 ms it is h:mm:ss. Leftover milliseconds are
// dropped, so 3 599 999 reads 59:59, and minutes under ten get no leading zero.
TEST(FormatDuration, MinutesOrHours) {
  const struct {
    qint64 ms;
    QString text;
  } cases[] = {{0, u"0:00"_qs},        {427000, u"7:07"_qs},     {1800000, u"30:00"_qs},
               {3599999, u"59:59"_qs}, {3600000, u"1:00:00"_qs}, {3725000, u"1:02:05"_qs}};
  for (const auto &c : cases) EXPECT_EQ(formatDuration(c.ms), c.text) << c.ms;
}

// The unit and the decimal place are chosen from the raw bytes. So 9 999 999 reads 10.0 MB and 999
// 999 999 reads 1000 MB. Halves round up: 1 250 000 reads 1.3 MB and 10 500 000 reads 11 MB.
TEST(FormatBytes, GigabytesAndMegabytes) {
  const struct {
    qint64 bytes;
    QString text;
  } cases[] = {
      {1081140203, u"1.1 GB"_qs}, {999999999, u"1000 MB"_qs}, {1000000000, u"1.0 GB"_qs}, {9999999, u"10.0 MB"_qs},
      {5300000, u"5.3 MB"_qs},    {190085487, u"190 MB"_qs},  {1050000000, u"1.1 GB"_qs}, {1250000, u"1.3 MB"_qs},
      {0, u"0.0 MB"_qs},          {10500000, u"11 MB"_qs},
  };
  for (const auto &c : cases) EXPECT_EQ(formatBytes(c.bytes), c.text) << c.bytes;
}

}  // namespace
