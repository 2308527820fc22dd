// Media engine benchmark: audio extraction against the ffmpeg tool on the same clip in the
// same run (target: ratio at most 1.1, memory flat in the clip's length), and the latency
// of inspect on an ordinary MP4 (target: under 100 ms).
// Usage: bench_media [minutes]   (default 10; clips are cached in build/bench-media)

#include "bench_timing.h"
#include "media/audio_extractor.h"
#include "media/media_inspector.h"

#include <QCoreApplication>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace vexila;

namespace fs = std::filesystem;

namespace {

const std::string benchDir = std::string(VEXILA_BINARY_DIR) + "/bench-media";

bool runTool(const QStringList &arguments) {
  QProcess process;
  process.start("ffmpeg", QStringList{"-v", "error", "-nostdin", "-y"} + arguments);
  return process.waitForFinished(-1) && process.exitCode() == 0;
}

// A clip like a phone recording: 720p H.264 at 30 fps with stereo 48 kHz AAC.
std::string clip(int minutes) {
  const std::string path = benchDir + "/clip_" + std::to_string(minutes) + "min.mp4";
  if (fs::exists(path)) return path;
  fs::create_directories(benchDir);
  const QString seconds = QString::number(minutes * 60);
  const std::string temporary = path + ".tmp.mp4";
  if (!runTool({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=" + seconds, "-f", "lavfi", "-i",
                "aevalsrc=0.3*sin(2*PI*(300+200*sin(t))*t)|0.3*sin(2*PI*500*t):s=48000:d=" + seconds, "-c:v", "libx264",
                "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k",
                QString::fromStdString(temporary)}))
    throw std::runtime_error("cannot make the clip");
  fs::rename(temporary, path);
  return path;
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const std::string shortClip = clip(1), longClip = clip(minutes);
  const std::string output = benchDir + "/audio.f32", toolOutput = benchDir + "/tool.f32";

  media::AudioExtractor(shortClip, output).run();
  const double rssAfterShort = peakResidentMegabytes();
  int64_t samples = 0;
  const double ours = bestOf(3, [&] { samples = media::AudioExtractor(longClip, output).run(); });
  const double rssAfterLong = peakResidentMegabytes();
  const double tool = bestOf(3, [&] {
    runTool({"-i", QString::fromStdString(longClip), "-vn", "-ac", "1", "-ar", "16000", "-f", "f32le",
             QString::fromStdString(toolOutput)});
  });
  std::printf("extraction of a %d-minute clip: ours %.3f s, ffmpeg tool %.3f s, ratio %.3f (target <= 1.1)\n", minutes,
              ours, tool, ours / tool);
  std::printf("samples: ours %lld, tool %lld\n", (long long)samples, (long long)(fs::file_size(toolOutput) / 4));
  std::printf("peak RSS: after a 1-minute clip %.1f MiB, after the %d-minute clip %.1f MiB (growth %.1f MiB)\n",
              rssAfterShort, minutes, rssAfterLong, rssAfterLong - rssAfterShort);

  std::vector<double> latencies;
  for (int i = 0; i < 21; ++i) latencies.push_back(secondsOf([&] { media::inspect(shortClip); }) * 1000);
  std::sort(latencies.begin(), latencies.end());
  std::printf("inspect of a 720p MP4: median %.1f ms, worst %.1f ms (target < 100 ms)\n", latencies[10],
              latencies.back());
  fs::remove(output);
  fs::remove(toolOutput);
  return 0;
}
