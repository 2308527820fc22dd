// Engine speed and memory, against this machine's own single-precision GEMM
// peak and memory bandwidth measured in the same run.
//
// usage: bench_engine [--threads N] [--large]
// Uses random models of base dimensions (q5_1) and of large-v3 dimensions
// (q5_0) that it writes once into the build folder.
#include "bench_timing.h"
#include "decoder.h"
#include "decoding.h"
#include "encoder.h"
#include "mel.h"
#include "model_file.h"
#include "random_model.h"
#include "thread_pool.h"

#include <algorithm>
#include <cblas.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" void openblas_set_num_threads(int);

namespace {

namespace fs = std::filesystem;

double gemm_peak_gflops(int threads) {
  openblas_set_num_threads(threads);
  const int n = 1536;
  std::vector<float> a(n * n, 0.5f), b(n * n, 0.25f), c(n * n);
  const double s = bestOf(3, [&] {
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, n, n, n, 1.0f, a.data(), n, b.data(), n, 0.0f, c.data(), n);
  });
  return 2.0 * n * n * n / s / 1e9;
}

double read_bandwidth_gbs(int threads) {
  const size_t n = size_t{256} << 20;  // 1 GiB of floats
  std::vector<float> buf(n, 1.0f);
  std::vector<double> sums(static_cast<size_t>(threads));
  const double s = bestOf(3, [&] {
    std::vector<std::thread> ts;
    for (int t = 0; t < threads; ++t)
      ts.emplace_back([&, t] {
        const size_t from = n * t / threads, to = n * (t + 1) / threads;
        float acc[16] = {};
        for (size_t i = from; i + 16 <= to; i += 16)
          for (int l = 0; l < 16; ++l) acc[l] += buf[i + l];
        double total = 0;
        for (float v : acc) total += v;
        sums[static_cast<size_t>(t)] = total;
      });
    for (auto &t : ts) t.join();
  });
  return n * 4.0 / s / 1e9;
}

double encoder_gflop(const mvw::Hparams &hp) {
  const double s = hp.n_audio_state, t = hp.n_audio_ctx, m = hp.n_mels;
  const double conv = 2.0 * 3000 * s * 3 * m + 2.0 * 1500 * s * 3 * s;
  const double layer = 2.0 * t * 12 * s * s + 2.0 * 2 * t * t * s;
  return (conv + hp.n_audio_layer * layer) / 1e9;
}

size_t decoder_step_bytes(const mvw::Model &m) {
  size_t bytes = m.token_embedding.row_bytes() * static_cast<size_t>(m.token_embedding.rows);
  for (const auto &b : m.decoder)
    for (const mvw::WeightMatrix *w :
         {&b.attn.q.w, &b.attn.k.w, &b.attn.v.w, &b.attn.out.w, &b.cross.q.w, &b.cross.out.w, &b.mlp0.w, &b.mlp2.w})
      bytes += w->row_bytes() * static_cast<size_t>(w->rows);
  return bytes;
}

// The cross-attention keys and values: two products of the encoder output per decoder layer.
double cross_cache_gflop(const mvw::Hparams &hp) {
  return 2.0 * 2.0 * hp.n_audio_ctx * hp.n_text_state * hp.n_text_state * hp.n_text_layer / 1e9;
}

// Milliseconds per greedy step over `steps` positions after `prompt`, the best of three runs:
// a shared machine only ever makes a run slower.
double greedy_step_ms(const mvw::Model &model, const mvw::CrossCache &cross, mvw::ThreadPool &pool,
                      const std::vector<int32_t> &prompt, int steps) {
  double best = 1e30;
  for (int run = 0; run < 3; ++run) {
    mvw::DecoderSequence seq(model);
    if (!prompt.empty()) seq.feed(prompt, cross, pool);
    const double seconds = secondsOf([&] {
      for (int i = 0; i < steps; ++i) seq.feed({220 + i}, cross, pool);
    });
    best = std::min(best, seconds * 1000.0 / steps);
  }
  return best;
}

// Milliseconds per step of five sampled candidates decoded side by side after one prompt,
// as temperature fallback decodes them; the best of three runs.
double best_of_5_step_ms(const mvw::Model &model, const mvw::CrossCache &cross, mvw::ThreadPool &pool, int steps) {
  double best = 1e30;
  for (int run = 0; run < 3; ++run) {
    std::vector<mvw::DecoderSequence> seqs;
    for (int j = 0; j < 5; ++j) seqs.emplace_back(model);
    seqs[0].feed({50258, 50259, 50359, 50364}, cross, pool);
    std::vector<mvw::DecoderSequence *> all;
    for (auto &seq : seqs) {
      if (&seq != &seqs[0]) seq.share_prefix_of(seqs[0]);
      all.push_back(&seq);
    }
    mvw::DecoderBatch batch(model);
    std::vector<int32_t> tokens(5);
    const double seconds = secondsOf([&] {
      for (int i = 0; i < steps; ++i) {
        for (int j = 0; j < 5; ++j) tokens[static_cast<size_t>(j)] = 220 + i + 7 * j;
        batch.feed_each(all, tokens, cross, pool);
      }
    });
    best = std::min(best, seconds * 1000.0 / steps);
  }
  return best;
}

// Headerless little-endian float32 samples (the fixtures' .f32 clips).
std::vector<float> read_floats(const fs::path &path) {
  std::vector<float> x(fs::file_size(path) / sizeof(float));
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char *>(x.data()), static_cast<std::streamsize>(x.size() * sizeof(float)));
  return x;
}

std::vector<float> noise(double seconds) {
  std::mt19937 rng(7);
  std::normal_distribution<float> n(0.0f, 0.1f);
  std::vector<float> x(static_cast<size_t>(seconds * mvw::kSampleRate));
  for (float &v : x) v = n(rng);
  return x;
}

struct ChildUsage {
  double peak_mb = 0;
  long minor_faults = 0;  // pages the kernel had to map (and zero) for the child
};

// Runs fn in a child process and returns what the child alone used.
template <typename Fn>
ChildUsage child_usage(const Fn &fn) {
  const pid_t pid = fork();
  if (pid == 0) {
    fn();
    _exit(0);
  }
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  return {ru.ru_maxrss / 1024.0, ru.ru_minflt};
}

// A transcription of `audio` with the default options (fallback on).
ChildUsage transcribe_in_child(const std::string &path, int threads, const std::vector<float> &audio) {
  return child_usage([&] {
    const auto m = mvw::load_model(path);
    mvw::ThreadPool p(threads);
    mvw::Transcriber tr(*m, p);
    tr.run(audio.data(), static_cast<int64_t>(audio.size()), mvw::TranscribeOptions{});
  });
}

// What a transcription holds at its largest: the model, one window's
// encoder output and cross-attention cache, and five sampled sequences.
void hold_worst_case(const std::string &path, int threads) {
  const auto model = mvw::load_model(path);
  mvw::ThreadPool pool(threads);
  const std::vector<float> audio = noise(5.0);
  const auto mel = mvw::compute_log_mel(audio.data(), static_cast<int64_t>(audio.size()), model->mel_filters.data(),
                                        model->hp.n_mels, pool);
  const auto enc = mvw::encode_window(*model, mvw::mel_window(mel, 0), pool);
  const auto cross = mvw::compute_cross_cache(*model, enc, pool);
  std::vector<mvw::DecoderSequence> seqs;
  for (int i = 0; i < 5; ++i) {
    // Sampled candidates after the first keep cells for half the context, as a transcription makes them.
    seqs.emplace_back(*model, i == 0 ? 0 : model->hp.n_text_ctx / 2);
    seqs.back().feed({50258, 50259, 50360, 50365}, cross, pool);
  }
}

}  // namespace

int main(int argc, char **argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is measured
  int threads = 2;
  bool large = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--threads") && i + 1 < argc)
      threads = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--large"))
      large = true;
  }
  const fs::path fixtures = VEXILA_FIXTURES_DIR;
  const std::string cache = (fs::path(VEXILA_BENCH_BINARY_DIR) / "bench-data").string();
  const std::string base = bench::cachedRandomModel(cache, bench::kBaseDims, bench::WeightType::Q5_1,
                                                    (fixtures / "models/tiny-random-q5_1.bin").string());
  std::printf("threads: %d, SIMD kernels: %s, load average at start: %s\n", threads,
              mvw::simd_kernels_active() ? "AVX2/FMA" : "scalar", loadAverage().c_str());

  // A child starts with its parent's pages: memory is measured before this process holds any.
  const std::vector<float> speech = read_floats(fixtures / "audio/vi_36s.f32");
  const ChildUsage short_run = transcribe_in_child(base, threads, noise(30.0));
  const ChildUsage long_run = transcribe_in_child(base, threads, noise(120.0));
  const ChildUsage speech_run = transcribe_in_child(base, threads, speech);

  const double peak = gemm_peak_gflops(threads);
  const double bw = read_bandwidth_gbs(threads);
  std::printf("machine: sgemm peak %.1f GFLOP/s (OpenBLAS), read bandwidth %.1f GB/s\n", peak, bw);

  // The file is in the page cache after the first run: what is left is the loader's own work,
  // its checks of every header and of every stored value included, alone and with the value
  // checks spread over the pool as the engine loads.
  mvw::ThreadPool pool(threads);
  const double t_load_alone = bestOf(5, [&] { (void)mvw::load_model(base); });
  const double t_load = bestOf(5, [&] { (void)mvw::load_model(base, mvw::CancelFlag(), &pool); });
  std::printf("model load (base q5_1, %.0f MB, file cached): %.1f ms on one thread, %.1f ms on the pool\n",
              fs::file_size(base) / 1e6, t_load_alone * 1000.0, t_load * 1000.0);

  const auto model = mvw::load_model(base, mvw::CancelFlag(), &pool);
  const std::vector<float> audio = noise(30.0);
  const auto mel = mvw::compute_log_mel(audio.data(), static_cast<int64_t>(audio.size()), model->mel_filters.data(),
                                        model->hp.n_mels, pool);
  // A window after the first, as a transcription runs it: the encoder's buffers were sized by the
  // first window, and the cross-attention cache is made in their scratch memory.
  mvw::EncoderBuffers buffers;
  mvw::CrossCache window_cross;
  (void)mvw::encode_window(*model, mvw::mel_window(mel, 0), pool, buffers);
  const double t_enc = bestOf(3, [&] { (void)mvw::encode_window(*model, mvw::mel_window(mel, 0), pool, buffers); });
  const double t_enc_cross = bestOf(3, [&] {
    const std::vector<float> &out = mvw::encode_window(*model, mvw::mel_window(mel, 0), pool, buffers);
    mvw::compute_cross_cache(*model, out.data(), pool, buffers.scratch, window_cross);
  });
  const std::vector<float> enc = mvw::encode_window(*model, mvw::mel_window(mel, 0), pool, buffers);
  const double gflop = encoder_gflop(model->hp), cross_gflop = cross_cache_gflop(model->hp);
  std::printf("encoder, one 30-s window (base q5_1): %.3f s | %.1f GFLOP/s = %.0f%% of sgemm peak\n", t_enc,
              gflop / t_enc, 100.0 * gflop / t_enc / peak);
  std::printf(
      "encoder + cross-attention keys/values (base q5_1): %.3f s (target <= 1.05 s; reference 1.574 s) | "
      "%.1f GFLOP/s = %.0f%% of sgemm peak (target >= 50%%)\n",
      t_enc_cross, (gflop + cross_gflop) / t_enc_cross, 100.0 * (gflop + cross_gflop) / t_enc_cross / peak);

  const auto cross = mvw::compute_cross_cache(*model, enc, pool);
  const double stream_ms = decoder_step_bytes(*model) / (bw * 1e9) * 1000.0;
  std::printf("a step streams %.1f MB of decoder weights: %.2f ms at the read bandwidth\n",
              decoder_step_bytes(*model) / 1e6, stream_ms);
  const double step_4_103 = greedy_step_ms(*model, cross, pool, {50258, 50259, 50359, 50364}, 100);
  std::printf("greedy step, positions 4-103 (base q5_1): %.2f ms (reference 5.30 ms) | ratio to streaming %.2f\n",
              step_4_103, step_4_103 / stream_ms);
  const double step_0_255 = greedy_step_ms(*model, cross, pool, {}, 256);
  std::printf(
      "greedy step, positions 0-255 (base q5_1): %.2f ms (target <= 3.6 ms; reference 5.46 ms) | ratio to "
      "streaming %.2f (target <= 2.5)\n",
      step_0_255, step_0_255 / stream_ms);
  // Every step also reads the whole cross-attention cache (f32 keys and values of every layer).
  const double cross_bytes = 2.0 * 4.0 * cross.n_ctx() * model->hp.n_text_state * model->hp.n_text_layer;
  const double all_ms = (decoder_step_bytes(*model) + cross_bytes) / (bw * 1e9) * 1000.0;
  std::printf("  with the %.1f MB cross-attention cache a step reads %.1f MB: %.2f ms at that bandwidth, ratio %.2f\n",
              cross_bytes / 1e6, (decoder_step_bytes(*model) + cross_bytes) / 1e6, all_ms, step_0_255 / all_ms);
  const double best_of_5 = best_of_5_step_ms(*model, cross, pool, 100);
  std::printf(
      "best-of-5 step, five candidates after a shared 4-token prompt, positions 4-103: %.2f ms = %.2f x the "
      "greedy step at those positions (target <= 1.3; reference 3.4 ms) | ratio to streaming %.2f\n",
      best_of_5, best_of_5 / step_4_103, best_of_5 / stream_ms);

  {
    // Speech that makes the decoder fall back to sampling: the five candidates of each
    // temperature are decoded side by side.
    mvw::Transcriber tr(*model, pool);
    const double t_fallback = secondsOf([&] { tr.run(speech.data(), static_cast<int64_t>(speech.size()), {}); });
    mvw::TranscribeOptions greedy;
    greedy.temperature_fallback = false;
    const double t_greedy = secondsOf([&] { tr.run(speech.data(), static_cast<int64_t>(speech.size()), greedy); });
    std::printf("transcribing vi_36s (base q5_1, language vi): %.2f s with temperature fallback, %.2f s without\n",
                t_fallback, t_greedy);
  }

  std::printf(
      "peak memory, base q5_1 transcribing 30 s of noise: %.0f MB (target < 300 MB); 120 s: %.0f MB; vi_36s: %.0f MB "
      "(reference 156 MB)\n",
      short_run.peak_mb, long_run.peak_mb, speech_run.peak_mb);
  std::printf(
      "page faults, base q5_1: %ld transcribing 30 s, %ld transcribing 120 s: the later windows cost %ld "
      "(%.1f MB of fresh pages; target: none beyond the first window)\n",
      short_run.minor_faults, long_run.minor_faults, long_run.minor_faults - short_run.minor_faults,
      (long_run.minor_faults - short_run.minor_faults) * 4096.0 / 1e6);

  if (large) {
    const fs::path large_path = bench::cachedRandomModel(cache, bench::kLargeV3Dims, bench::WeightType::Q5_0,
                                                         (fixtures / "models/tiny-random-v3-q5_0.bin").string());
    const double large_mb = child_usage([&] { hold_worst_case(large_path.string(), threads); }).peak_mb;
    std::printf("peak memory, large-v3 q5_0 (file %.0f MB): %.0f MB (target < 2500 MB)\n",
                fs::file_size(large_path) / 1e6, large_mb);
  }
  std::printf("load average at the end: %s (the figures above are only as steady as that)\n", loadAverage().c_str());
  return 0;
}
