// Speech engine benchmarks, run by hand:
//   speech_bench            real-time factor of base- and small-size random
//                           models on a 5-minute clip, and what voice activity
//                           detection saves on a clip that is half silence
//   speech_bench --cancel   how long a cancel takes to end the call while
//                           the encoder runs, base- and small-size models
//   speech_bench --hour     one hour of audio through the C API: progress
//                           and resident memory sampled while it runs
// Random weights make the transcripts meaningless, and temperature fallback
// would retry nearly every window of such a model, so the speed figures are
// taken with fallback off (one greedy pass per window, as a real model mostly
// needs); the hour run uses the C API exactly as the application does.
#include "bench_timing.h"
#include "c_api.h"
#include "decoding.h"
#include "morvelin_whisper.h"
#include "random_model.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = VEXILA_FIXTURES_DIR;
const fs::path kCache = fs::path(VEXILA_BINARY_DIR) / "bench-cache";
constexpr int kRate = 16000;
constexpr int kThreads = 2;

std::vector<float> readClip(const std::string &name) {
  std::ifstream in(kFixtures / "audio" / (name + ".f32"), std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> samples(bytes.size() / 4);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
  return samples;
}

// `seconds` of audio made of `speechSeconds` of the Vietnamese paragraph, then
// `silenceSeconds` of silence, repeated.
std::vector<float> makeClip(double seconds, double speechSeconds, double silenceSeconds) {
  const std::vector<float> speech = readClip("vi_36s");
  std::vector<float> clip;
  clip.reserve(size_t(seconds * kRate));
  size_t cursor = 0;
  while (clip.size() < size_t(seconds * kRate)) {
    for (size_t i = 0; i < size_t(speechSeconds * kRate); ++i) clip.push_back(speech[cursor++ % speech.size()]);
    clip.insert(clip.end(), size_t(silenceSeconds * kRate), 0.0f);
  }
  clip.resize(size_t(seconds * kRate));
  return clip;
}

fs::path randomModel(const bench::ModelDims &dims) {
  return bench::cachedRandomModel(kCache.string(), dims, bench::WeightType::Q5_1,
                                  (kFixtures / "models/tiny-random-q5_1.bin").string());
}

long residentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double timeTranscription(const fs::path &model, const std::vector<float> &clip, const std::string &vad) {
  mvw::TranscribeOptions options;
  options.language = "vi";
  options.max_len = 42;
  options.temperature_fallback = false;
  options.vad_model = vad;
  const auto start = std::chrono::steady_clock::now();
  const std::string json =
      mvw::transcribe_to_json(model.string(), clip.data(), int64_t(clip.size()), options, kThreads, false);
  const double seconds = secondsSince(start);
  if (json.find("\"error\"") != std::string::npos) std::printf("  engine error: %s\n", json.c_str());
  return seconds;
}

void realTimeFactors() {
  const std::vector<float> clip = makeClip(300, 36, 0);
  std::printf("real-time factor, 5-minute clip, %d threads, fallback off (seconds of work per second of audio)\n",
              kThreads);
  const fs::path models[] = {randomModel(bench::kBaseDims), randomModel(bench::kSmallDims)};
  for (const fs::path &model : models) {
    const double seconds = timeTranscription(model, clip, "");
    std::printf("  %-26s %7.1f s  RTF %.3f  (%.1fx faster than real time)\n", model.filename().c_str(), seconds,
                seconds / 300.0, 300.0 / seconds);
  }
}

void vadSavings() {
  const std::vector<float> clip = makeClip(300, 15, 15);
  const fs::path model = randomModel(bench::kBaseDims);
  const std::string vad = (kFixtures / "models/ggml-silero-v6.2.0.bin").string();
  std::printf("voice activity detection on a 5-minute clip that is half silence (base-random-q5_1)\n");
  const double without = timeTranscription(model, clip, "");
  const double with = timeTranscription(model, clip, vad);
  std::printf("  without VAD %7.1f s\n  with VAD    %7.1f s   ratio %.2f (saves %.0f %%)\n", without, with,
              with / without, 100.0 * (1.0 - with / without));
}

// Sets the cancel cell at staggered moments inside the first window's
// encoder (the progress cell moves through 5..10 % of a 5-minute clip while
// it runs) and measures how long the call takes to return.
void cancelLatency() {
  const std::vector<float> clip = makeClip(300, 36, 0);
  std::printf("cancel latency during the encoder, 5-minute clip, %d threads\n", kThreads);
  const fs::path models[] = {randomModel(bench::kBaseDims), randomModel(bench::kSmallDims)};
  for (const fs::path &model : models) {
    std::vector<double> latencies;
    for (int delayMs : {0, 70, 140, 210, 280}) {
      int32_t progress = 0, cancel = 0;
      std::atomic<bool> returned{false};
      std::chrono::steady_clock::time_point returnedAt;
      std::string json;
      std::thread run([&] {
        mvw::TranscribeOptions options;
        options.progress = &progress;
        options.cancel = &cancel;
        json = mvw::transcribe_to_json(model.string(), clip.data(), int64_t(clip.size()), options, kThreads, false);
        returnedAt = std::chrono::steady_clock::now();
        returned = true;
      });
      while (std::atomic_ref<int32_t>(progress).load() < 6 && !returned)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      const int progressAtCancel = std::atomic_ref<int32_t>(progress).load();
      const auto cancelledAt = std::chrono::steady_clock::now();
      std::atomic_ref<int32_t>(cancel).store(1);
      run.join();
      const double ms = std::chrono::duration<double, std::milli>(returnedAt - cancelledAt).count();
      const bool cancelled = json.find("\"cancelled\"") != std::string::npos;
      std::printf("  %-26s cancel at %3d %% (+%3d ms): returned after %6.1f ms %s\n", model.filename().c_str(),
                  progressAtCancel, delayMs, ms, cancelled ? "" : "(NOT cancelled)");
      latencies.push_back(ms);
    }
    std::printf("  %-26s worst %.1f ms (target 250 ms)\n", model.filename().c_str(),
                *std::max_element(latencies.begin(), latencies.end()));
  }
}

void hourRun() {
  const std::vector<float> clip = makeClip(3600, 30, 6);
  const std::string model = (kFixtures / "models/tiny-random-q5_1.bin").string();
  int32_t progress = 0, cancel = 0;
  std::atomic<bool> done{false};
  std::vector<std::pair<int, long>> samples;  // progress, resident kB
  bool monotonic = true;
  std::thread monitor([&] {
    int last = 0;
    while (!done) {
      const int now = std::atomic_ref<int32_t>(progress).load();
      if (now < last) monotonic = false;
      last = now;
      samples.emplace_back(now, residentKb());
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
  });
  const long before = residentKb();
  const auto start = std::chrono::steady_clock::now();
  char *json =
      mv_transcribe(model.c_str(), clip.data(), int32_t(clip.size()), "vi", kThreads, 42, "", &progress, &cancel, 0);
  const double seconds = secondsSince(start);
  done = true;
  monitor.join();
  const bool failed = std::strstr(json, "\"error\"") != nullptr;
  mv_free(json);
  long peak = 0;
  for (const auto &[p, kb] : samples) peak = std::max(peak, kb);
  std::printf("one hour of audio, tiny-random-q5_1 through mv_transcribe, %d threads: %.1f s, %s\n", kThreads, seconds,
              failed ? "FAILED" : "ok");
  std::printf("  progress: final %d, monotonic %s\n", progress, monotonic ? "yes" : "NO");
  std::printf("  resident memory: %ld MB before (input %zu MB), peak %ld MB during the run\n", before / 1024,
              clip.size() * 4 / (1 << 20), peak / 1024);
  for (int decile = 1; decile <= 9; decile += 2) {
    for (const auto &[p, kb] : samples) {
      if (p >= decile * 10) {
        std::printf("  at %3d %%: %ld MB\n", p, kb / 1024);
        break;
      }
    }
  }
}

}  // namespace

// The machine is shared: every figure is read against its load.
void printLoad() {
  std::printf("machine load average: %s (%u hardware threads)\n", loadAverage().c_str(),
              std::thread::hardware_concurrency());
}

int main(int argc, char **argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  printLoad();
  if (argc > 1 && std::strcmp(argv[1], "--hour") == 0) {
    hourRun();
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--cancel") == 0) {
    cancelLatency();
    return 0;
  }
  realTimeFactors();
  vadSavings();
  return 0;
}
