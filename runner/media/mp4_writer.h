#pragma once

#include "media/ffmpeg_handles.h"
#include "media/render_plan.h"

#include <cstdint>
#include <optional>
#include <string>

extern "C" {
#include <libavutil/audio_fifo.h>
}

namespace vexila::media {

// Settings of the H.264 picture: size, constant rate and the colour description
// the frames carry (copied from the source so that players show its colours).
struct VideoEncoding {
  PixelSize size;
  int fps = 30;
  AVColorSpace colorSpace = AVCOL_SPC_UNSPECIFIED;
  AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
  AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
};

struct AudioEncoding {
  int sampleRate = 48000;
  int channels = 2;
};

// Encodes pictures with libx264 (preset "veryfast", the export's average bit rate with
// a VBV limit of 1.5 × that rate and a buffer of 2 ×, High profile, 4:2:0) and sound with FFmpeg's AAC-LC encoder at
// 128 kbit/s, and muxes them into an MP4 whose index is moved to the front when it is finished, so that players can
// start before the whole file has arrived.
class Mp4Writer {
 public:
  // Opens the encoders; throws MediaError when one is missing or refuses the settings.
  Mp4Writer(const VideoEncoding &video, const std::optional<AudioEncoding> &audio);
  ~Mp4Writer();
  Mp4Writer(const Mp4Writer &) = delete;
  Mp4Writer &operator=(const Mp4Writer &) = delete;

  // Creates the file and writes its header; throws MediaError.
  void open(const std::string &path);
  // Encodes the next picture (4:2:0, the encoding's size); its time is its index / fps.
  void writeVideo(AVFrame *picture);
  // Appends samples (one float buffer per channel) to the sound.
  void writeAudio(const float *const *channels, int count);
  // Flushes both encoders, writes the index at the front and closes the file.
  void finish();

  std::string videoEncoderName() const;
  // "none" when the output has no sound.
  std::string audioEncoderName() const;

 private:
  void encodeAudioFrames(bool final);
  void send(AVCodecContext *codec, AVStream *stream, const AVFrame *frame);

  CodecContextPtr _video;
  CodecContextPtr _audio;
  AVFormatContext *_muxer = nullptr;
  AVStream *_videoStream = nullptr;
  AVStream *_audioStream = nullptr;
  AVAudioFifo *_pendingAudio = nullptr;
  FramePtr _audioFrame;
  PacketPtr _packet;
  std::int64_t _videoFrames = 0;
  std::int64_t _audioSamples = 0;
  bool _fileOpen = false;
};

}  // namespace vexila::media
