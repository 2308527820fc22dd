/*
 * Answers three questions about a file the user picked: its facts as a channel value (size,
 * duration, type strings, decodability, HDR, frame rate), a quick video probe, and a JPEG
 * thumbnail. Each entry point opens the file through openPicked, which refuses anything that is
 * not a regular file, and then reads streams from MediaSource. inspect reports empty facts on an
 * open failure, probe turns any open failure into noVideoTrack, and thumbnail turns every
 * exception into false. Type strings come from a codec code chosen by container and stream kind,
 * then mapped to a known type or prefixed with "audio/" or "video/".
 */
#include "media/media_inspector.h"

#include "media/media_error.h"
#include "media/media_source.h"

#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QString>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <sys/stat.h>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace vexila::media {
namespace {

// Longest side, in pixels, that a thumbnail may have after turning; smaller frames are never
// enlarged.
constexpr int thumbnailBound = 256;
constexpr int thumbnailQuality = 80;

// A codec code as its four characters in reading order ("avc1"), from FFmpeg's tag value.
std::string tagText(uint32_t tag) {
  std::string text;
  // Takes the low byte first, so the little-endian tag value comes out in reading order.
  for (int shift = 0; shift < 32; shift += 8) text += char((tag >> shift) & 0xff);
  return text;
}

bool isMovFamily(const AVFormatContext *format) {
  // FFmpeg names its MP4/QuickTime demuxer with a comma-separated list starting with "mov,", so a
  // prefix test is enough.
  return format && format->iformat && std::string(format->iformat->name).rfind("mov,", 0) == 0;
}

bool isLinearPcm(AVCodecID id) {
  // A-law and mu-law share the "pcm_" prefix but are excluded, so they get their own codes from
  // the table; VIDC is excluded as well.
  const std::string name = avcodec_get_name(id);
  return name.rfind("pcm_", 0) == 0 && id != AV_CODEC_ID_PCM_ALAW && id != AV_CODEC_ID_PCM_MULAW &&
         id != AV_CODEC_ID_PCM_VIDC;
}

// The audio format code a platform decoder names the stream's encoding by.
std::optional<std::string> audioFormatCode(const AVCodecParameters *codec) {
  static const std::map<AVCodecID, std::string> codes = {
      {AV_CODEC_ID_AC3, "ac-3"},      {AV_CODEC_ID_EAC3, "ec-3"},     {AV_CODEC_ID_OPUS, "opus"},
      {AV_CODEC_ID_MP3, ".mp3"},      {AV_CODEC_ID_FLAC, "flac"},     {AV_CODEC_ID_ALAC, "alac"},
      {AV_CODEC_ID_PCM_ALAW, "alaw"}, {AV_CODEC_ID_PCM_MULAW, "ulaw"}};
  // AAC is told apart by profile: HE and HE v2 get their own codes, and any other profile gets the
  // plain code with its trailing space.
  if (codec->codec_id == AV_CODEC_ID_AAC) {
    if (codec->profile == FF_PROFILE_AAC_HE) return "aach";
    if (codec->profile == FF_PROFILE_AAC_HE_V2) return "aacp";
    return "aac ";
  }
  if (isLinearPcm(codec->codec_id)) return "lpcm";
  auto it = codes.find(codec->codec_id);
  return it == codes.end() ? std::nullopt : std::optional(it->second);
}

// The sample-entry code a video codec carries in an MP4 file.
std::optional<std::string> videoSampleEntryCode(const AVCodecParameters *codec) {
  static const std::map<AVCodecID, std::string> codes = {{AV_CODEC_ID_H264, "avc1"},
                                                         {AV_CODEC_ID_HEVC, "hvc1"},
                                                         {AV_CODEC_ID_AV1, "av01"},
                                                         {AV_CODEC_ID_VP9, "vp09"},
                                                         {AV_CODEC_ID_MPEG4, "mp4v"}};
  auto it = codes.find(codec->codec_id);
  // Codecs not in the table fall back on FFmpeg's MOV video tag table; av_codec_get_tag needs a
  // null-terminated array of tables and returns 0 when it finds nothing.
  if (it != codes.end()) return it->second;
  const AVCodecTag *const tables[] = {avformat_get_mov_video_tags(), nullptr};
  const unsigned tag = av_codec_get_tag(tables, codec->codec_id);
  return tag ? std::optional(tagText(tag)) : std::nullopt;
}

// The stream's media subtype: MP4/QuickTime video keeps its sample-entry code (so hev1
// stays hev1); audio is named by its format; other containers fall back on the codec.
std::string subtypeCode(const AVStream *stream, const AVFormatContext *format) {
  const AVCodecParameters *codec = stream->codecpar;
  // The stored tag is used only for MOV-family input, and only when it is nonzero.
  const bool movTag = isMovFamily(format) && codec->codec_tag != 0;
  if (codec->codec_type == AVMEDIA_TYPE_AUDIO) {
    if (auto code = audioFormatCode(codec)) return *code;
  } else if (movTag) {
    return tagText(codec->codec_tag);
  } else if (auto code = videoSampleEntryCode(codec)) {
    return *code;
  }
  // Reached by audio with no format code (tag text in MOV input, codec name elsewhere) and by
  // non-MOV video with no sample-entry code (codec name).
  return movTag ? tagText(codec->codec_tag) : avcodec_get_name(codec->codec_id);
}

std::string latin1ToUtf8(const std::string &bytes) {
  // Each byte becomes one character, so any tag bytes give valid UTF-8.
  return QString::fromLatin1(bytes.data(), qsizetype(bytes.size())).toStdString();
}

std::string trimmedSpacesAndTabs(const std::string &text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  // Example: " ab\t" gives "ab"; text made only of blanks gives an empty string.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string typeForCode(const std::string &code, bool audio) {
  static const std::map<std::string, std::string> known = {
      {"aac ", "audio/mp4a-latm"},    {"aach", "audio/mp4a-latm"}, {"aacp", "audio/mp4a-latm"},
      {"ac-3", "audio/ac3"},          {"ec-3", "audio/eac3"},      {"opus", "audio/opus"},
      {"avc1", "video/avc"},          {"hvc1", "video/hevc"},      {"muxa", "video/hevc"},
      {"dvh1", "video/dolby-vision"}, {"av01", "video/av01"},      {"vp09", "video/x-vnd.on2.vp9"}};
  auto it = known.find(code);
  if (it != known.end()) return it->second;
  // Unknown codes lose their padding, e.g. video code "abc " gives "video/abc".
  return (audio ? "audio/" : "video/") + trimmedSpacesAndTabs(latin1ToUtf8(code));
}

// The type string of a stream's codec: the known codes map to their types, any other code
// gives "audio/" or "video/" followed by the code itself.
std::string mimeIn(const AVStream *stream, const AVFormatContext *format) {
  // A missing stream gives an empty type string rather than a bare prefix.
  if (!stream) return "";
  return typeForCode(subtypeCode(stream, format), stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO);
}

bool decodable(const AVStream *stream) {
  // Decodable means only that a decoder could be opened for the stream; the opened decoder is
  // discarded, and any exception counts as not decodable.
  if (!stream) return false;
  try {
    openDecoder(stream);
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

bool isHdr(const AVStream *stream) {
  if (!stream) return false;
  const AVColorTransferCharacteristic transfer = stream->codecpar->color_trc;
  // PQ and HLG transfer curves mark HDR; otherwise the presence of DOVI configuration side data
  // does.
  if (transfer == AVCOL_TRC_SMPTE2084 || transfer == AVCOL_TRC_ARIB_STD_B67) return true;
  return av_stream_get_side_data(stream, AV_PKT_DATA_DOVI_CONF, nullptr) != nullptr;
}

int64_t fileBytes(const std::string &path) {
  std::error_code error;
  // The non-throwing overload turns any error, such as a missing file, into a size of 0.
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : int64_t(size);
}

ChannelValue inspectSource(const MediaSource *source, const std::string &path) {
  // Every fact is filled even with no source or no stream: size falls back to DisplaySize{},
  // duration and fps to 0, types to empty and flags to false, while fileBytes still reads the
  // path.
  const AVStream *video = source ? source->videoStream() : nullptr;
  const AVStream *audio = source ? source->audioStream() : nullptr;
  const AVFormatContext *format = source ? source->format() : nullptr;
  const DisplaySize size = video ? displaySize(video) : DisplaySize{};
  ChannelValue facts = ChannelValue::object();
  facts["width"] = size.width;
  facts["height"] = size.height;
  facts["durationMs"] = source ? source->durationMs() : 0;
  facts["fileBytes"] = fileBytes(path);
  facts["videoMime"] = mimeIn(video, format);
  facts["videoDecodable"] = decodable(video);
  facts["audioMime"] = mimeIn(audio, format);
  facts["audioDecodable"] = decodable(audio);
  facts["hdr"] = isHdr(video);
  facts["fps"] = video ? nominalFps(video) : 0;
  return facts;
}

// Decodes forward from `seconds` and returns the first frame at or after it; none when
// the stream ends first.
FramePtr frameAt(const MediaSource &source, AVCodecContext *decoder, double seconds) {
  AVStream *stream = source.videoStream();
  // The target is in the stream's time base, measured from its start time; e.g. 1.0 s with time
  // base 1/90000 gives 90000 ticks.
  const int64_t target = av_rescale_q(int64_t(seconds * AV_TIME_BASE), AV_TIME_BASE_Q, stream->time_base);
  const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
  // A backward seek lands on a key frame at or before the target so that decoding can reach it. A
  // failed seek ends the search for a nonzero time; for time 0, decoding goes on from wherever the
  // reader stands.
  if (av_seek_frame(source.format(), stream->index, start + target, AVSEEK_FLAG_BACKWARD) < 0 && seconds > 0)
    return nullptr;
  // Flushing drops frames and state left over from earlier decoding, so the frames received next
  // follow the seek.
  avcodec_flush_buffers(decoder);
  PacketPtr packet = allocPacket();
  FramePtr frame = allocFrame();
  bool draining = false;
  while (true) {
    const int received = avcodec_receive_frame(decoder, frame.get());
    if (received == 0) {
      const int64_t pts = frame->best_effort_timestamp;
      // A frame with no timestamp is accepted at once; an earlier frame is dropped, and the loop
      // receives the next one into the same frame.
      if (pts == AV_NOPTS_VALUE || pts - start >= target) return frame;
      continue;
    }
    // Only EAGAIN before draining leads to reading another packet; end of stream or any other
    // result gives no frame.
    if (received != AVERROR(EAGAIN) || draining) return nullptr;
    const int read = av_read_frame(source.format(), packet.get());
    if (read < 0) {
      draining = true;
      // At the end of input, a null packet asks the decoder to release the frames it still holds.
      avcodec_send_packet(decoder, nullptr);
      continue;
    }
    // Packets of other streams are skipped; each packet is unreferenced so that the next read can
    // reuse it.
    if (packet->stream_index == stream->index) avcodec_send_packet(decoder, packet.get());
    av_packet_unref(packet.get());
  }
}

// The frame as an RGB image fitted within the thumbnail bound once turned by `rotation`.
std::optional<QImage> fittedImage(const AVFrame *frame, int rotation) {
  const bool quarterTurn = rotation == 90 || rotation == 270;
  const double shownWidth = quarterTurn ? frame->height : frame->width;
  const double shownHeight = quarterTurn ? frame->width : frame->height;
  if (shownWidth <= 0 || shownHeight <= 0) return std::nullopt;
  // The scale never exceeds 1 and is based on the turned sides; e.g. 1920×1080 with no rotation
  // gives 256/1920, so 256×144.
  const double scale = std::min({1.0, thumbnailBound / shownWidth, thumbnailBound / shownHeight});
  const int width = std::max(1, int(std::lround(frame->width * scale)));
  const int height = std::max(1, int(std::lround(frame->height * scale)));
  ScalerPtr scaler(sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), width, height,
                                  AV_PIX_FMT_RGB24, SWS_AREA, nullptr, nullptr, nullptr));
  if (!scaler) return std::nullopt;
  QImage image(width, height, QImage::Format_RGB888);
  if (image.isNull()) return std::nullopt;
  // Packed RGB needs a single plane; sws_scale writes straight into the image using its row
  // stride.
  uint8_t *planes[4] = {image.bits(), nullptr, nullptr, nullptr};
  int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
  // A non-positive row count means nothing was written.
  if (sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides) <= 0)
    return std::nullopt;
  // Turning after scaling keeps the rotation cheap, since the image is at most 256 pixels on each
  // side.
  if (rotation != 0) image = image.transformed(QTransform().rotate(rotation));
  return image;
}

bool writeJpeg(const QImage &image, const std::string &output) {
  // QSaveFile writes to a temporary file and replaces the output only on commit, so a failed write
  // leaves any existing file as it was.
  QSaveFile file(QString::fromStdString(output));
  if (!file.open(QIODevice::WriteOnly)) return false;
  QImageWriter writer(&file, "jpeg");
  writer.setQuality(thumbnailQuality);
  // commit runs only after a successful write; otherwise the save file is discarded when it goes
  // out of scope.
  return writer.write(image) && file.commit();
}

// The file a user picked, opened for its facts. Only regular files are media here: opening a
// named pipe or a device could block for ever. (Extraction also reads from a pipe fed on purpose.)
MediaSource openPicked(const std::string &path) {
  struct stat status {};
  // When stat fails (e.g. the file is missing), the check is skipped and opening goes ahead with
  // MediaSource.
  if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    throw MediaError::source("Cannot open media: not a regular file");
  }
  return MediaSource(path);
}

}  // namespace

ChannelValue inspect(const std::string &path) {
  try {
    // Any MediaError while opening or reading gives the facts of no source, which still include
    // the file size.
    const MediaSource source = openPicked(path);
    return inspectSource(&source, path);
  } catch (const MediaError &) {
    return inspectSource(nullptr, path);
  }
}

ChannelValue probe(const std::string &path) {
  std::optional<MediaSource> source;
  try {
    source.emplace(openPicked(path));
  } catch (const MediaError &) {
    // Any open failure is reported as noVideoTrack, the same as a file without video.
    throw MediaError::noVideoTrack();
  }
  const AVStream *video = source->videoStream();
  if (!video) throw MediaError::noVideoTrack();
  const DisplaySize size = displaySize(video);
  // The type is always "video/mp4", whatever the container holds.
  return {{"width", size.width}, {"height", size.height}, {"durationMs", source->durationMs()}, {"mime", "video/mp4"}};
}

bool thumbnail(const std::string &input, const std::string &output) {
  try {
    const MediaSource source = openPicked(input);
    if (!source.videoStream()) return false;
    // One decoder serves both attempts, because frameAt flushes it after each seek.
    CodecContextPtr decoder = openDecoder(source.videoStream(), 2);
    // A frame at 1 s is tried first; if there is none, the frame at the start is taken.
    FramePtr frame = frameAt(source, decoder.get(), 1.0);
    if (!frame) frame = frameAt(source, decoder.get(), 0.0);
    if (!frame) return false;
    const auto image = fittedImage(frame.get(), displayRotation(source.videoStream()));
    return image && writeJpeg(*image, output);
  } catch (const std::exception &) {
    return false;
  }
}

}  // namespace vexila::media
