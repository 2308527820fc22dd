#include "media/media_source.h"

#include "media/media_error.h"

#include <cmath>

extern "C" {
#include <libavutil/display.h>
}

namespace vexila::media {
namespace {

// The containers a video or its sound comes in. Playlists, concatenation lists and other
// formats that name further files or addresses are not media and are never opened.
constexpr const char *kMediaContainers =
    "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,flv,mpegts,mpeg,asf,ogg,mxf,wav,w64,mp3,aac,flac";

// Only the local file protocol may be used: a path must never reach the network or
// another protocol handler, and a colon in a file name must not read as a protocol.
FormatContextPtr openLocalFile(const std::string &path) {
  AVDictionary *options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  av_dict_set(&options, "format_whitelist", kMediaContainers, 0);
  AVFormatContext *raw = nullptr;
  const int result = avformat_open_input(&raw, ("file:" + path).c_str(), nullptr, &options);
  av_dict_free(&options);
  if (result < 0) {
    auto cause = std::make_shared<const MediaError>(MediaError::ffmpeg(result, "open"));
    throw MediaError::source("Cannot open media: " + ffmpegErrorText(result), cause);
  }
  return FormatContextPtr(raw);
}

bool isAttachedPicture(const AVStream *stream) { return stream->disposition & AV_DISPOSITION_ATTACHED_PIC; }

const int32_t *displayMatrix(const AVStream *stream) {
  size_t size = 0;
  const uint8_t *data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  return data && size >= 9 * sizeof(int32_t) ? reinterpret_cast<const int32_t *>(data) : nullptr;
}

int64_t roundedOrZero(double value) {
  return std::isfinite(value) && std::fabs(value) < 1e15 ? std::llround(value) : 0;
}

}  // namespace

MediaSource::MediaSource(const std::string &path) : _format(openLocalFile(path)) {
  // A file whose streams cannot all be analysed still reports what it could read.
  avformat_find_stream_info(_format.get(), nullptr);
  for (unsigned i = 0; i < _format->nb_streams; ++i) {
    AVStream *stream = _format->streams[i];
    const AVMediaType type = stream->codecpar->codec_type;
    if (type == AVMEDIA_TYPE_VIDEO && !_video && !isAttachedPicture(stream)) _video = stream;
    if (type == AVMEDIA_TYPE_AUDIO && !_audio) _audio = stream;
  }
}

double MediaSource::durationSeconds() const {
  const int64_t duration = _format->duration;
  if (duration == AV_NOPTS_VALUE || duration < 0) return -1;
  return double(duration) / AV_TIME_BASE;
}

int64_t MediaSource::durationMs() const {
  const double seconds = durationSeconds();
  return seconds < 0 ? 0 : roundedOrZero(seconds * 1000);
}

CodecContextPtr openDecoder(const AVStream *stream, int threads) {
  const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) throw MediaError::source(std::string("No decoder for ") + avcodec_get_name(stream->codecpar->codec_id));
  CodecContextPtr context(avcodec_alloc_context3(codec));
  if (!context) throw std::bad_alloc();
  int result = avcodec_parameters_to_context(context.get(), stream->codecpar);
  if (result >= 0) {
    context->pkt_timebase = stream->time_base;
    context->thread_count = threads;
    result = avcodec_open2(context.get(), codec, nullptr);
  }
  if (result < 0) {
    auto cause = std::make_shared<const MediaError>(MediaError::ffmpeg(result, "decoder"));
    throw MediaError::source(std::string("Cannot decode ") + codec->name + ": " + ffmpegErrorText(result), cause);
  }
  return context;
}

DisplaySize displaySize(const AVStream *stream) {
  const double w = stream->codecpar->width, h = stream->codecpar->height;
  const int32_t *m = displayMatrix(stream);
  if (!m) return {roundedOrZero(w), roundedOrZero(h)};
  // The bounding box of the rectangle (0, 0, w, h) under the matrix's linear part.
  const double a = m[0] / 65536.0, b = m[1] / 65536.0, c = m[3] / 65536.0, d = m[4] / 65536.0;
  return {roundedOrZero(std::fabs(a * w) + std::fabs(c * h)), roundedOrZero(std::fabs(b * w) + std::fabs(d * h))};
}

int displayRotation(const AVStream *stream) {
  const int32_t *m = displayMatrix(stream);
  if (!m) return 0;
  const double counterClockwise = av_display_rotation_get(m);
  if (!std::isfinite(counterClockwise)) return 0;
  const long quarterTurns = std::lround(-counterClockwise / 90.0);
  return int(((quarterTurns % 4) + 4) % 4) * 90;
}

int64_t nominalFps(const AVStream *stream) {
  AVRational rate = stream->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) return 0;
  return roundedOrZero(av_q2d(rate));
}

}  // namespace vexila::media
