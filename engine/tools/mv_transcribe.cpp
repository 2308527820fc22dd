// mv-transcribe: the engine from the command line, with raw JSON output and
// debugging dumps of the mel spectrogram, the encoder output and the logits.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "audio_input.h"
#include "audio_source.h"
#include "c_api.h"
#include "decoder.h"
#include "encoder.h"
#include "mel.h"
#include "model_file.h"
#include "thread_pool.h"

namespace {

constexpr const char* kUsage =
    "usage: mv-transcribe -m MODEL -f AUDIO [options]\n"
    "  AUDIO is a 16 kHz mono 16-bit WAV file or headerless float32 (.f32)\n"
    "  -l LANG              language code, or auto (default vi)\n"
    "  -tr                  translate into English\n"
    "  -t N                 threads (default 2)\n"
    "  -ml N                longest segment in characters, split at words (default 0 = none)\n"
    "  --vad PATH           Silero VAD model: recognise speech regions only\n"
    "  --no-fallback        temperature 0 only\n"
    "  --json               print the JSON result of mv_transcribe\n"
    "  --json-full          the same with tokens and language probabilities\n"
    "  --dump-mel PATH      write the log-mel spectrogram, float32 [n_mels][frames]\n"
    "  --dump-encoder PATH  write the first window's encoder output, float32 [1500][n_state]\n"
    "  --force-tokens IDS --dump-logits PATH\n"
    "                       feed the comma-separated token ids one by one and write the\n"
    "                       logits after each, float32 [n_tokens][n_vocab]\n";

struct Args {
    std::string model, audio, dump_mel, dump_encoder, dump_logits;
    std::vector<int32_t> force_tokens;
    mvw::TranscribeOptions options;
    int threads = 2;
    bool json = false, json_full = false;
};

[[noreturn]] void usage_error(const std::string& why) {
    std::cerr << "mv-transcribe: " << why << "\n" << kUsage;
    std::exit(2);
}

int parse_int(const std::string& s, int lo, int hi, const char* what) {
    size_t used = 0;
    int v = 0;
    try {
        v = std::stoi(s, &used);
    } catch (...) {
        used = 0;
    }
    if (used != s.size() || v < lo || v > hi) usage_error(std::string("bad value for ") + what + ": " + s);
    return v;
}

std::vector<int32_t> parse_ids(const std::string& s) {
    std::vector<int32_t> ids;
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, ',')) ids.push_back(parse_int(item, 0, 1 << 20, "--force-tokens"));
    if (ids.empty()) usage_error("--force-tokens needs ids");
    return ids;
}

Args parse_args(int argc, char** argv) {
    Args a;
    a.options.language = "vi";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage_error(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "-m")
            a.model = value();
        else if (arg == "-f")
            a.audio = value();
        else if (arg == "-l")
            a.options.language = value();
        else if (arg == "-tr")
            a.options.translate = true;
        else if (arg == "-t")
            a.threads = parse_int(value(), 1, 256, "-t");
        else if (arg == "-ml")
            a.options.max_len = parse_int(value(), 0, 1 << 20, "-ml");
        else if (arg == "--vad")
            a.options.vad_model = value();
        else if (arg == "--no-fallback")
            a.options.temperature_fallback = false;
        else if (arg == "--json")
            a.json = true;
        else if (arg == "--json-full")
            a.json_full = true;
        else if (arg == "--dump-mel")
            a.dump_mel = value();
        else if (arg == "--dump-encoder")
            a.dump_encoder = value();
        else if (arg == "--dump-logits")
            a.dump_logits = value();
        else if (arg == "--force-tokens")
            a.force_tokens = parse_ids(value());
        else if (arg == "-h" || arg == "--help") {
            std::cout << kUsage;
            std::exit(0);
        } else
            usage_error("unknown argument " + arg);
    }
    if (a.model.empty() || a.audio.empty()) usage_error("-m and -f are required");
    if (a.dump_logits.empty() != a.force_tokens.empty()) usage_error("--dump-logits and --force-tokens go together");
    return a;
}

void write_floats(const std::string& path, const float* data, size_t n) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(n * sizeof(float)));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// Writes every frame of the spectrogram, [n_mel][n_len], one window of
// frames at a time: each band's row is filled in place piece by piece.
void write_mel(const std::string& path, const mvw::LogMel& mel) {
    std::ofstream out(path, std::ios::binary);
    const int64_t row_bytes = static_cast<int64_t>(mel.n_len()) * sizeof(float);
    for (int first = 0; first < mel.n_len(); first += mvw::kWindowFrames) {
        const int count = std::min(mvw::kWindowFrames, mel.n_len() - first);
        const std::vector<float> part = mel.frames(first, count);
        for (int m = 0; m < mel.n_mel(); ++m) {
            out.seekp(m * row_bytes + static_cast<int64_t>(first) * sizeof(float));
            out.write(reinterpret_cast<const char*>(part.data() + static_cast<size_t>(m) * count),
                      static_cast<std::streamsize>(count * sizeof(float)));
        }
    }
    if (!out) throw std::runtime_error("cannot write " + path);
}

// The dumps: each computes only what it needs.
void run_dumps(const Args& a, const std::vector<float>& samples) {
    const auto model = mvw::load_model(a.model);
    mvw::ThreadPool pool(a.threads);
    const mvw::SampleBuffer audio(samples.data(), static_cast<int64_t>(samples.size()));
    const mvw::LogMel mel(audio, model->mel_filters.data(), model->hp.n_mels, pool);
    if (!a.dump_mel.empty()) write_mel(a.dump_mel, mel);
    if (a.dump_encoder.empty() && a.dump_logits.empty()) return;
    const std::vector<float> enc = mvw::encode_window(*model, mel.window(0), pool);
    if (!a.dump_encoder.empty()) write_floats(a.dump_encoder, enc.data(), enc.size());
    if (a.dump_logits.empty()) return;
    const mvw::CrossCache cross = mvw::compute_cross_cache(*model, enc, pool);
    mvw::DecoderSequence seq(*model);
    std::vector<float> all;
    for (int32_t id : a.force_tokens) {
        const std::vector<float> logits = seq.feed({id}, cross, pool);
        all.insert(all.end(), logits.begin(), logits.end());
    }
    write_floats(a.dump_logits, all.data(), all.size());
}

void print_plain(const std::string& json_text) {
    const auto j = nlohmann::json::parse(json_text);
    if (j.contains("error")) {
        std::cerr << "mv-transcribe: " << j["error"].get<std::string>() << "\n";
        std::exit(1);
    }
    for (const auto& s : j["segments"]) {
        std::printf("[%8.2f --> %8.2f] %s\n", s["startMs"].get<int64_t>() / 1000.0, s["endMs"].get<int64_t>() / 1000.0,
                    s["text"].get<std::string>().c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Args a = parse_args(argc, argv);
    try {
        const std::vector<float> audio = mvw::read_audio_file(a.audio);
        if (!a.dump_mel.empty() || !a.dump_encoder.empty() || !a.dump_logits.empty()) {
            run_dumps(a, audio);
            return 0;
        }
        const std::string text = mvw::transcribe_to_json(a.model, audio.data(), static_cast<int64_t>(audio.size()),
                                                         a.options, a.threads, a.json_full);
        if (a.json || a.json_full) {
            std::cout << text << "\n";
            return nlohmann::json::parse(text).contains("error") ? 1 : 0;
        }
        print_plain(text);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "mv-transcribe: " << e.what() << "\n";
        return 1;
    }
}
