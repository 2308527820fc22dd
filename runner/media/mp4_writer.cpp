/*
 * Encodes pictures and sound and muxes them into one MP4 file, in a fixed order of calls: the
 * constructor opens the encoders, `open` creates the file and writes its header, `writeVideo` and
 * `writeAudio` are then called any number of times, and `finish` drains both encoders and closes
 * the file. Video timestamps count frames in a time base of 1/fps, and audio timestamps count
 * samples in 1/sampleRate. Sound passes through a sample FIFO so the AAC encoder always gets
 * frames of its own frame size. Every packet goes through `send`, which rescales its times to the
 * stream's and writes it interleaved.
 */
#include "media/mp4_writer.h"

#include "core/export_options.h"
#include "media/media_error.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace vexila::media {
namespace {

constexpr std::int64_t kAudioBitRate = 128000;

void check(int result, const std::string &context) {
  if (result < 0) throw MediaError::ffmpeg(result, context);
}

const AVCodec *findEncoder(const char *name) {
  const AVCodec *codec = avcodec_find_encoder_by_name(name);
  // The missing encoder is reported as a library error with the library's own not-found code, so
  // callers handle it like any other MediaError from ffmpeg.
  if (!codec) throw MediaError(domain::ffmpeg, AVERROR_ENCODER_NOT_FOUND, std::string("No encoder ") + name);
  return codec;
}

// The export screen's bit rate for this size, so the file lands near its estimate.
std::int64_t averageBitRate(PixelSize size) {
  ExportOption option;
  option.width = size.width;
  option.height = size.height;
  return option.videoBitrate();
}

CodecContextPtr openVideoEncoder(const VideoEncoding &settings) {
  const AVCodec *codec = findEncoder("libx264");
  CodecContextPtr context(avcodec_alloc_context3(codec));
  if (!context) throw std::bad_alloc();
  const std::int64_t bitRate = averageBitRate(settings.size);
  context->width = settings.size.width;
  context->height = settings.size.height;
  context->pix_fmt = AV_PIX_FMT_YUV420P;
  context->sample_aspect_ratio = {1, 1};
  // A time base of one frame lets `writeVideo` use the frame index as the timestamp.
  context->time_base = {1, settings.fps};
  context->framerate = {settings.fps, 1};
  context->bit_rate = bitRate;
  // With an average of 4,000,000 bit/s this gives a peak rate of 6,000,000 and a buffer of
  // 8,000,000 bits.
  context->rc_max_rate = bitRate * 3 / 2;
  context->rc_buffer_size = static_cast<int>(bitRate * 2);
  context->color_range = AVCOL_RANGE_MPEG;
  context->colorspace = settings.colorSpace;
  context->color_primaries = settings.primaries;
  context->color_trc = settings.transfer;
  // MP4 keeps the codec setup in the stream header rather than in each packet, so the encoder must
  // hand it out as extradata before `addStream` copies the parameters.
  context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  av_opt_set(context->priv_data, "preset", "veryfast", 0);
  av_opt_set(context->priv_data, "profile", "high", 0);
  check(avcodec_open2(context.get(), codec, nullptr), "libx264");
  return context;
}

CodecContextPtr openAudioEncoder(const AudioEncoding &settings) {
  const AVCodec *codec = findEncoder("aac");
  CodecContextPtr context(avcodec_alloc_context3(codec));
  if (!context) throw std::bad_alloc();
  context->sample_fmt = AV_SAMPLE_FMT_FLTP;
  context->sample_rate = settings.sampleRate;
  // The default layout for the channel count, so 2 channels become stereo.
  av_channel_layout_default(&context->ch_layout, settings.channels);
  context->bit_rate = kAudioBitRate;
  context->profile = FF_PROFILE_AAC_LOW;
  // One tick per sample, so `encodeAudioFrames` can stamp frames with the running sample count.
  context->time_base = {1, settings.sampleRate};
  context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  check(avcodec_open2(context.get(), codec, nullptr), "aac");
  return context;
}

AVStream *addStream(AVFormatContext *muxer, const AVCodecContext *codec) {
  AVStream *stream = avformat_new_stream(muxer, nullptr);
  if (!stream) throw std::bad_alloc();
  check(avcodec_parameters_from_context(stream->codecpar, codec), "stream");
  // Only a suggestion: `avformat_write_header` may choose another stream time base, which is why
  // `send` rescales each packet.
  stream->time_base = codec->time_base;
  return stream;
}

}  // namespace

Mp4Writer::Mp4Writer(const VideoEncoding &video, const std::optional<AudioEncoding> &audio)
    : _video(openVideoEncoder(video)), _audioFrame(allocFrame()), _packet(allocPacket()) {
  if (!audio) return;
  _audio = openAudioEncoder(*audio);
  // Room for four encoder frames to start with; `av_audio_fifo_write` grows the buffer when more
  // arrive.
  _pendingAudio = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, audio->channels, _audio->frame_size * 4);
  if (!_pendingAudio) throw std::bad_alloc();
}

Mp4Writer::~Mp4Writer() {
  if (_muxer) {
    // `_fileOpen` is false once `finish` has taken over closing, so the destructor never closes
    // the file a second time.
    if (_fileOpen) avio_closep(&_muxer->pb);
    avformat_free_context(_muxer);
  }
  if (_pendingAudio) av_audio_fifo_free(_pendingAudio);
}

void Mp4Writer::open(const std::string &path) {
  const std::string url = "file:" + path;  // a colon in the name must not select a protocol
  check(avformat_alloc_output_context2(&_muxer, nullptr, "mp4", url.c_str()), "muxer");
  _videoStream = addStream(_muxer, _video.get());
  if (_audio) _audioStream = addStream(_muxer, _audio.get());
  // The streams must exist before the header is written; writing the header fixes their final time
  // bases.
  check(avio_open(&_muxer->pb, url.c_str(), AVIO_FLAG_WRITE), "create " + path);
  _fileOpen = true;
  AVDictionary *options = nullptr;
  av_dict_set(&options, "movflags", "+faststart", 0);
  const int result = avformat_write_header(_muxer, &options);
  av_dict_free(&options);
  check(result, "write");
}

void Mp4Writer::writeVideo(AVFrame *picture) {
  // At 30 fps, frame 45 gets pts 45, which is 1.5 s.
  picture->pts = _videoFrames++;
  send(_video.get(), _videoStream, picture);
}

void Mp4Writer::writeAudio(const float *const *channels, int count) {
  if (!_audio || count <= 0) return;
  // The FIFO interface takes non-const `void **`; the channel buffers are only read.
  void **sources = reinterpret_cast<void **>(const_cast<float **>(channels));
  // A short write means the FIFO could not grow.
  if (av_audio_fifo_write(_pendingAudio, sources, count) < count) throw std::bad_alloc();
  encodeAudioFrames(false);
}

void Mp4Writer::finish() {
  if (_audio) {
    // The rest of the samples go out first as a shorter frame; a null frame then drains the
    // encoder.
    encodeAudioFrames(true);
    send(_audio.get(), _audioStream, nullptr);
  }
  send(_video.get(), _videoStream, nullptr);
  check(av_write_trailer(_muxer), "write");
  // Buffered bytes are flushed before the error flag is read, so a failed write of the last data
  // is still seen.
  avio_flush(_muxer->pb);
  const int pending = _muxer->pb->error;
  // Cleared before closing so that a throwing close does not lead the destructor to close again.
  _fileOpen = false;
  check(avio_closep(&_muxer->pb), "close");
  // Checked only after the close, so the file is closed even when a write had failed.
  check(pending, "write");
}

std::string Mp4Writer::videoEncoderName() const { return _video->codec->name; }

std::string Mp4Writer::audioEncoderName() const { return _audio ? _audio->codec->name : "none"; }

// Hands the encoder whole frames of its frame size; the last, shorter one only at the end.
void Mp4Writer::encodeAudioFrames(bool final) {
  const int frameSize = _audio->frame_size;
  // With a frame size of 1024 and 2500 samples buffered, two full frames go out and 452 samples
  // wait; on the final pass those 452 form one short frame.
  while (av_audio_fifo_size(_pendingAudio) >= frameSize || (final && av_audio_fifo_size(_pendingAudio) > 0)) {
    const int samples = std::min(frameSize, av_audio_fifo_size(_pendingAudio));
    // Drops this frame's hold on the previous buffer and gets a fresh one, so a buffer the encoder
    // may still reference is never overwritten.
    av_frame_unref(_audioFrame.get());
    _audioFrame->nb_samples = samples;
    _audioFrame->format = AV_SAMPLE_FMT_FLTP;
    _audioFrame->sample_rate = _audio->sample_rate;
    check(av_channel_layout_copy(&_audioFrame->ch_layout, &_audio->ch_layout), "audio");
    check(av_frame_get_buffer(_audioFrame.get(), 0), "audio");
    av_audio_fifo_read(_pendingAudio, reinterpret_cast<void **>(_audioFrame->data), samples);
    // After two frames of 1024 samples the third starts at pts 2048.
    _audioFrame->pts = _audioSamples;
    _audioSamples += samples;
    send(_audio.get(), _audioStream, _audioFrame.get());
  }
}

// Encodes one frame (null flushes) and writes every packet the encoder hands back.
void Mp4Writer::send(AVCodecContext *codec, AVStream *stream, const AVFrame *frame) {
  // A null frame puts the encoder into draining; after that, receive ends with AVERROR_EOF.
  check(avcodec_send_frame(codec, frame), codec->codec->name);
  for (;;) {
    const int received = avcodec_receive_packet(codec, _packet.get());
    // EAGAIN means the encoder needs more input; EOF means it is fully drained.
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
    check(received, codec->codec->name);
    _packet->stream_index = stream->index;
    // libx264 leaves durations unset; without one the last frame falls outside the
    // track's edit list and players drop it.
    if (_packet->duration <= 0 && codec == _video.get()) _packet->duration = 1;
    av_packet_rescale_ts(_packet.get(), codec->time_base, stream->time_base);
    // The muxer buffers packets of both streams and writes them in time order; it takes over the
    // packet's data and leaves the packet blank for the next receive.
    check(av_interleaved_write_frame(_muxer, _packet.get()), "write");
  }
}

}  // namespace vexila::media
