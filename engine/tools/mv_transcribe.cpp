// mv-transcribe: the engine from the command line, with raw JSON output and
// debugging dumps of the mel spectrogram, the encoder output and the logits.
#include <algorithm>
#include <cstddef>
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

// Printed to stdout by -h, and to stderr after every usage error.
constexpr const char* kUsage =
    "usage: mv-transcribe -m MODEL -f AUDIO [options]\n"
    "  AUDIO is any audio or video file FFmpeg reads (converted to mono 16 kHz as the\n"
    "  application does), or headerless float32 at 16 kHz (.f32)\n"
    "  -m, --model PATH     model file\n"
    "  -f, --file PATH      audio or video file\n"
    "  -l, --language LANG  language code, or auto (default vi)\n"
    "  -tr, --translate     translate into English\n"
    "  -t, --threads N      threads (default 2)\n"
    "  -ml, --max-len N     longest segment in characters, split at words (default 0 = none)\n"
    "  --offset-t MS        start this many milliseconds into the audio (times stay the file's)\n"
    "  --duration MS        transcribe this many milliseconds only (default 0 = to the end)\n"
    "  -osrt, -ovtt, -otxt, -oj\n"
    "                       write SRT, WebVTT, plain text, JSON to STEM.srt, .vtt, .txt, .json\n"
    "  -of STEM             output file name without extension (default: AUDIO)\n"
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
    std::string model, audio, dump_mel, dump_encoder, dump_logits, output_stem;
    // Each entry is also the output file's extension.
    std::vector<std::string> writers;  // "srt", "vtt", "txt", "json"
    // Milliseconds. selected() applies them only for transcription, not for the dumps.
    int offset_ms = 0, duration_ms = 0;
    std::vector<int32_t> force_tokens;
    mvw::TranscribeOptions options;
    int threads = 2;
    bool json = false, json_full = false;
};

// Usage errors exit with status 2.
[[noreturn]] void usage_error(const std::string& why) {
    std::cerr << "mv-transcribe: " << why << "\n" << kUsage;
    std::exit(2);
}

// The whole string must be a number within [lo, hi]. "12x" stops stoi after 2 characters and is
// rejected, as is anything stoi throws on, such as no digits or a value out of int range.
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
    // Set before the loop so that -l overrides it.
    a.options.language = "vi";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as this option's value and advances the loop index past it.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage_error(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "-m" || arg == "--model")
            a.model = value();
        else if (arg == "-f" || arg == "--file")
            a.audio = value();
        else if (arg == "-l" || arg == "--language")
            a.options.language = value();
        else if (arg == "-tr" || arg == "--translate")
            a.options.translate = true;
        else if (arg == "-t" || arg == "--threads")
            a.threads = parse_int(value(), 1, 256, "--threads");
        else if (arg == "-ml" || arg == "--max-len")
            a.options.max_len = parse_int(value(), 0, 1 << 20, "--max-len");
        else if (arg == "--offset-t")
            a.offset_ms = parse_int(value(), 0, 1 << 30, "--offset-t");
        else if (arg == "--duration")
            a.duration_ms = parse_int(value(), 0, 1 << 30, "--duration");
        else if (arg == "-osrt" || arg == "-ovtt" || arg == "-otxt")
            a.writers.push_back(arg.substr(2));
        else if (arg == "-oj")
            a.writers.push_back("json");
        else if (arg == "-of")
            a.output_stem = value();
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
    // The two go together: either both are given or neither is.
    if (a.dump_logits.empty() != a.force_tokens.empty()) usage_error("--dump-logits and --force-tokens go together");
    // For example, "talk.mp3" writes "talk.mp3.srt".
    if (a.output_stem.empty()) a.output_stem = a.audio;
    return a;
}

void write_floats(const std::string& path, const float* data, size_t n) {
    std::ofstream out(path, std::ios::binary);
    // Raw float32 in the host's byte order, with no header.
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(n * sizeof(float)));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// Writes every frame of the spectrogram, [n_mel][n_len], one window of
// frames at a time: each band's row is filled in place piece by piece.
void write_mel(const std::string& path, const mvw::LogMel& mel) {
    std::ofstream out(path, std::ios::binary);
    const int64_t row_bytes = static_cast<int64_t>(mel.n_len()) * sizeof(float);
    // Band m's row holds n_len floats starting at m * row_bytes. Each window writes its count
    // floats at offset first within every row.
    for (int first = 0; first < mel.n_len(); first += mvw::kWindowFrames) {
        const int count = std::min(mvw::kWindowFrames, mel.n_len() - first);
        const std::vector<float> part = mel.frames(first, count);
        for (int m = 0; m < mel.n_mel(); ++m) {
            out.seekp(m * row_bytes + static_cast<int64_t>(first) * sizeof(float));
            // part is laid out [n_mel][count], so band m's piece starts at m * count.
            out.write(reinterpret_cast<const char*>(part.data() + static_cast<size_t>(m) * count),
                      static_cast<std::streamsize>(count * sizeof(float)));
        }
    }
    // The stream's failure state persists, so checking once at the end catches any failed write or
    // seek.
    if (!out) throw std::runtime_error("cannot write " + path);
}

// The dumps: each computes only what it needs.
void run_dumps(const Args& a, const std::vector<float>& samples) {
    // Dump mode uses the whole file, and writes no output files.
    mvw::ThreadPool pool(a.threads);
    const auto model = mvw::load_model(a.model, mvw::CancelFlag(), &pool);
    const mvw::SampleBuffer audio(samples.data(), static_cast<int64_t>(samples.size()));
    const mvw::LogMel mel(audio, model->mel_filters.data(), model->hp.n_mels, pool);
    if (!a.dump_mel.empty()) write_mel(a.dump_mel, mel);
    if (a.dump_encoder.empty() && a.dump_logits.empty()) return;
    // Only the first window is encoded. The logits dump uses it too.
    const std::vector<float> enc = mvw::encode_window(*model, mel.window(0), pool);
    if (!a.dump_encoder.empty()) write_floats(a.dump_encoder, enc.data(), enc.size());
    if (a.dump_logits.empty()) return;
    const mvw::CrossCache cross = mvw::compute_cross_cache(*model, enc, pool);
    mvw::DecoderSequence seq(*model);
    std::vector<float> all;
    // Each id is fed alone so the logits after every token are kept. seq holds the earlier tokens
    // as context.
    for (int32_t id : a.force_tokens) {
        const std::vector<float> logits = seq.feed({id}, cross, pool);
        all.insert(all.end(), logits.begin(), logits.end());
    }
    write_floats(a.dump_logits, all.data(), all.size());
}

// The part of the samples that --offset-t and --duration ask for.
std::vector<float> selected(std::vector<float> audio, const Args& a) {
    // 16 samples per millisecond at 16 kHz. For example, --offset-t 1500 --duration 2000 selects
    // samples 24000 to 56000, clamped to the audio. An offset past the end gives no samples.
    const size_t first = std::min(audio.size(), static_cast<size_t>(a.offset_ms) * 16);
    size_t last = audio.size();
    if (a.duration_ms > 0) last = std::min(last, first + static_cast<size_t>(a.duration_ms) * 16);
    return {audio.begin() + static_cast<std::ptrdiff_t>(first), audio.begin() + static_cast<std::ptrdiff_t>(last)};
}

// Segment times of the selected part moved back onto the file's time line.
void shift_times(nlohmann::json& result, int64_t offset_ms) {
    // Nothing is shifted without an offset, or when the result has no segments.
    if (offset_ms == 0 || !result.contains("segments")) return;
    for (auto& segment : result["segments"]) {
        segment["startMs"] = segment["startMs"].get<int64_t>() + offset_ms;
        segment["endMs"] = segment["endMs"].get<int64_t>() + offset_ms;
        if (!segment.contains("words")) continue;
        for (auto& word : segment["words"]) {
            // Word times may sit under any of these keys, and only integer values are shifted.
            for (const char* key : {"startMs", "endMs", "s", "e"})
                if (word.contains(key) && word[key].is_number_integer())
                    word[key] = word[key].get<int64_t>() + offset_ms;
        }
    }
}

std::string clock_time(int64_t ms, char separator) {
    char text[32];
    // For example, 3723004 ms with ',' gives "01:02:03,004". From 100 hours on, the hour field
    // grows past two digits.
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld%c%03lld", static_cast<long long>(ms / 3600000),
                  static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60), separator,
                  static_cast<long long>(ms % 1000));
    return text;
}

std::string document(const std::string& kind, const nlohmann::json& result) {
    if (kind == "json") return result.dump(2) + "\n";
    // SRT and WebVTT cues are numbered from 1, and WebVTT also gets its header and '.' before the
    // milliseconds.
    std::string out = kind == "vtt" ? "WEBVTT\n\n" : "";
    int number = 0;
    for (const auto& s : result["segments"]) {
        const int64_t start = s["startMs"].get<int64_t>(), end = s["endMs"].get<int64_t>();
        const std::string text = s["text"].get<std::string>();
        // Plain text is one segment per line, with no times.
        if (kind == "txt") {
            out += text + "\n";
            continue;
        }
        const char separator = kind == "srt" ? ',' : '.';
        out += std::to_string(++number) + "\n" + clock_time(start, separator) + " --> " + clock_time(end, separator) +
               "\n" + text + "\n\n";
    }
    return out;
}

// Each writer's file, written whole under a temporary name and renamed into place.
void write_outputs(const Args& a, const nlohmann::json& result) {
    for (const std::string& kind : a.writers) {
        const std::string path = a.output_stem + "." + kind;
        const std::string partial = path + ".tmp";
        {
            // Each file is written whole under a temporary name, so a failed write never leaves a
            // partial file under the final name.
            std::ofstream out(partial, std::ios::binary | std::ios::trunc);
            out << document(kind, result);
            // The flush is checked so a write error is caught before the rename.
            if (!out.flush()) throw std::runtime_error("cannot write " + partial);
        }
        // On rename failure the temporary file is removed.
        if (std::rename(partial.c_str(), path.c_str()) != 0) {
            std::remove(partial.c_str());
            throw std::runtime_error("cannot write " + path);
        }
        std::cerr << "mv-transcribe: wrote " << path << "\n";
    }
}

void print_plain(const std::string& json_text) {
    const auto j = nlohmann::json::parse(json_text);
    // An error result prints its message and exits with status 1.
    if (j.contains("error")) {
        std::cerr << "mv-transcribe: " << j["error"].get<std::string>() << "\n";
        std::exit(1);
    }
    for (const auto& s : j["segments"]) {
        // Times are shown in seconds with two decimals.
        std::printf("[%8.2f --> %8.2f] %s\n", s["startMs"].get<int64_t>() / 1000.0, s["endMs"].get<int64_t>() / 1000.0,
                    s["text"].get<std::string>().c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Parsing happens outside the try, so usage errors exit with 2 before any file is read.
    const Args a = parse_args(argc, argv);
    try {
        const std::vector<float> audio = mvw::read_audio_file(a.audio);
        // Any dump switches to dump mode and skips transcription.
        if (!a.dump_mel.empty() || !a.dump_encoder.empty() || !a.dump_logits.empty()) {
            run_dumps(a, audio);
            return 0;
        }
        const std::vector<float> part = selected(audio, a);
        const std::string text = mvw::transcribe_to_json(a.model, part.data(), static_cast<int64_t>(part.size()),
                                                         a.options, a.threads, a.json_full);
        nlohmann::json result = nlohmann::json::parse(text);
        shift_times(result, a.offset_ms);
        // Output files are written only for a result without an error.
        if (!result.contains("error")) write_outputs(a, result);
        if (a.json || a.json_full) {
            // With no offset, the engine's text is printed unchanged. Otherwise the shifted result
            // is serialised again.
            std::cout << (a.offset_ms == 0 ? text : result.dump()) << "\n";
            return result.contains("error") ? 1 : 0;
        }
        // The shifted result is serialised and parsed again by print_plain, which exits with 1 on
        // an error result.
        print_plain(result.dump());
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "mv-transcribe: " << e.what() << "\n";
        return 1;
    }
}
