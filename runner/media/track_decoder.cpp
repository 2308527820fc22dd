/*
 * Opens one stream of a file for decoding on its own: the constructor picks the first stream of
 * the wanted type, makes the demuxer drop every other stream and opens a decoder for it.
 * decodeNext pulls frames by asking the decoder first and feeding it packets only when it wants
 * more, then drains it with a null packet at end of file. span, frameTimeUs, seek and
 * keyFrameBeforeUs all convert between the stream's time base and microseconds shifted by
 * _originUs. A seek at or before the start reopens the file through rewind, which _readAny lets
 * skip when nothing was read.
 */
#include "media/track_decoder.h"

#include "media/media_error.h"

namespace vexila::media {
namespace {

constexpr AVRational kMicroseconds{1, 1000000};

std::int64_t timelineOriginUs(const AVFormatContext *format) {
  // A file without a start time keeps its timestamps unshifted; with start_time 1,400,000 µs, a
  // packet at 1.4 s maps to 0.
  return format->start_time == AV_NOPTS_VALUE ? 0 : format->start_time;
}

AVStream *firstStream(const MediaSource &source, AVMediaType type) {
  return type == AVMEDIA_TYPE_VIDEO ? source.videoStream() : source.audioStream();
}

[[noreturn]] void throwReadFailure(int result) {
  auto cause = std::make_shared<const MediaError>(MediaError::ffmpeg(result, "read"));
  throw MediaError(domain::ffmpeg, result, "Cannot read the source: " + ffmpegErrorText(result), cause);
}

}  // namespace

TrackDecoder::TrackDecoder(const std::string &path, AVMediaType type, int threads)
    : _path(path), _type(type), _source(path), _packet(allocPacket()) {
  _stream = firstStream(_source, type);
  // Without a stream no decoder is opened and _codec stays empty; hasStream() reports it.
  if (!_stream) return;
  // With the other streams discarded, av_read_frame hands back only this stream's packets.
  readOnlyThisStream();
  _originUs = timelineOriginUs(_source.format());
  _codec = openDecoder(_stream, threads);
}

void TrackDecoder::readOnlyThisStream() {
  AVFormatContext *format = _source.format();
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (format->streams[i] != _stream) format->streams[i]->discard = AVDISCARD_ALL;
}

TimeSpanUs TrackDecoder::span() const {
  const AVFormatContext *format = _source.format();
  // Example: start_time 90,000 in 1/90000 is 1,000,000 µs; with an origin of 1,000,000 the span
  // starts at 0.
  const std::int64_t startUs = _stream->start_time == AV_NOPTS_VALUE
                                   ? 0
                                   : av_rescale_q(_stream->start_time, _stream->time_base, kMicroseconds) - _originUs;
  std::int64_t durationUs = 0;
  // The file's duration counts from the origin, so the stream's start is taken off it: 10,000,000
  // with startUs 500,000 gives 9,500,000 and an end at 10,000,000.
  if (_stream->duration != AV_NOPTS_VALUE && _stream->duration > 0)
    durationUs = av_rescale_q(_stream->duration, _stream->time_base, kMicroseconds);
  else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
    durationUs = format->duration - startUs;
  // An unknown duration yields an empty span at its start, never an end before the start.
  return {startUs, startUs + std::max<std::int64_t>(0, durationUs)};
}

std::optional<std::int64_t> TrackDecoder::frameTimeUs(const AVFrame *frame) const {
  if (frame->best_effort_timestamp == AV_NOPTS_VALUE) return std::nullopt;
  return av_rescale_q(frame->best_effort_timestamp, _stream->time_base, kMicroseconds) - _originUs;
}

bool TrackDecoder::decodeNext(AVFrame *frame) {
  for (;;) {
    // The decoder is asked first because one packet can yield several frames; packets are read
    // only once it answers EAGAIN.
    const int received = avcodec_receive_frame(_codec.get(), frame);
    if (received == 0) return true;
    if (received == AVERROR_EOF) return false;
    if (received != AVERROR(EAGAIN) && received != AVERROR_INVALIDDATA) throwReadFailure(received);
    if (received == AVERROR_INVALIDDATA) continue;
    // After the null packet, EAGAIN means no more frames will come.
    if (_draining) return false;

    const int read = av_read_frame(_source.format(), _packet.get());
    // Marks that the demuxer has moved, so a later rewind must reopen the file.
    _readAny = true;
    if (read == AVERROR_EOF) {
      _draining = true;
      // The null packet releases the frames the decoder still holds; the loop then receives them
      // until AVERROR_EOF.
      avcodec_send_packet(_codec.get(), nullptr);
      continue;
    }
    if (read < 0) throwReadFailure(read);
    if (_packet->stream_index == _stream->index) {
      const int sent = avcodec_send_packet(_codec.get(), _packet.get());
      // Undecodable packets are skipped like undecodable frames; other send failures end the read.
      if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN)) {
        av_packet_unref(_packet.get());
        throwReadFailure(sent);
      }
    }
    // Releases the packet's data so the same packet can be filled by the next read.
    av_packet_unref(_packet.get());
  }
}

void TrackDecoder::seek(std::int64_t timeUs) {
  if (timeUs <= span().startUs) {
    rewind();
    return;
  }
  const std::int64_t target = toStreamTime(timeUs);
  // The backward flag lands on a key frame at or before the target; when refused,
  // avformat_seek_file accepts any position up to the target.
  int result = av_seek_frame(_source.format(), _stream->index, target, AVSEEK_FLAG_BACKWARD);
  if (result < 0) result = avformat_seek_file(_source.format(), _stream->index, INT64_MIN, target, target, 0);
  if (result < 0) {
    auto cause = std::make_shared<const MediaError>(MediaError::ffmpeg(result, "seek"));
    throw MediaError(domain::ffmpeg, result, "Cannot seek in the source: " + ffmpegErrorText(result), cause);
  }
  // Drops frames decoded before the seek and resumes reading even after the end was reached.
  avcodec_flush_buffers(_codec.get());
  _draining = false;
}

// Seeking to the first packet is not reliable: AVI finds no index entry before it and refuses,
// MPEG-TS compares the target with decoding times and lands past the first key frame. Opening
// the file again is reliable, and needless while nothing has been read.
void TrackDecoder::rewind() {
  if (!_readAny) return;
  // The old stream pointer belongs to the replaced source, so the stream is looked up again.
  _source = MediaSource(_path);
  _stream = firstStream(_source, _type);
  if (!_stream) throw MediaError::source("The source changed while it was read");
  readOnlyThisStream();
  // The decoder is kept but flushed, since its buffered frames came from the old position.
  avcodec_flush_buffers(_codec.get());
  _draining = false;
  _readAny = false;
}

std::optional<std::int64_t> TrackDecoder::keyFrameBeforeUs(std::int64_t timeUs) const {
  const AVIndexEntry *entry =
      avformat_index_get_entry_from_timestamp(_stream, toStreamTime(timeUs), AVSEEK_FLAG_BACKWARD);
  if (!entry) return std::nullopt;
  return av_rescale_q(entry->timestamp, _stream->time_base, kMicroseconds) - _originUs;
}

std::int64_t TrackDecoder::toStreamTime(std::int64_t timeUs) const {
  // Inverse of frameTimeUs: 2,000,000 µs with origin 1,000,000 in 1/90000 gives 270,000.
  return av_rescale_q(timeUs + _originUs, kMicroseconds, _stream->time_base);
}

}  // namespace vexila::media
