#pragma once

#include <string>
#include <vector>

// Test media made by the ffmpeg tool on first use and cached in the build folder
// (build/test-media). Safe to use from test programs running in parallel: every file is
// written under a temporary name and renamed into place.
namespace fixtures {

// Names of the prepared media:
//   h264_aac.mp4      3 s, 320×240 H.264 25 fps, stereo 48 kHz AAC (a tone and a sweep)
//   rotated.mp4       2 s, 320×180 H.264 stored landscape with a quarter-turn display matrix, AAC
//   hevc_hvc1.mp4     1 s, HEVC tagged hvc1, AAC;       hevc_hev1.mp4   the same tagged hev1
//   vp9_opus.webm     1 s, VP9 and Opus in WebM
//   av1.mp4           1 s, AV1 video only
//   mp4v.mp4          1 s, MPEG-4 part 2 video, AAC
//   pcm.mov           1 s, H.264 with 16-bit PCM audio in QuickTime
//   audio_only.m4a    3 s, mono 44.1 kHz AAC (with no video)
//   video_only.mp4    2 s, H.264 with no audio
//   fps2997.mp4, fps23976.mp4   1 s clips at 30000/1001 and 24000/1001 fps
//   hdr_pq.mp4        1 s, 10-bit H.264 tagged BT.2020 / PQ
//   short_half_second.mp4       0.5 s clip (no frame at 1 s)
//   speech_like.mp4   20 s, H.264 with stereo 44.1 kHz AAC of varied tones (extraction checks)
//   empty.mp4         a zero-length file
//   not_media.mp4     text that is not media
//   truncated.mp4     h264_aac.mp4 (index at the front) cut to 40 % of its length
// Returns the full path, making the file first when it is missing.
std::string path(const std::string &name);

// Runs the ffmpeg tool with `arguments` (no shell); throws on failure.
void runFfmpeg(const std::vector<std::string> &arguments);

// A fresh, empty folder for one test under the build folder.
std::string scratchDir(const std::string &testName);

// Reads a whole file of float32 samples.
std::vector<float> readSamples(const std::string &path);

// Makes sure a QApplication exists (offscreen) for channels, dialogs and images.
void ensureApplication();

}  // namespace fixtures
