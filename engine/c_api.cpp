// The C entry points of libMorvelinWhisper.
#include "c_api.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "model_file.h"
#include "morvelin_whisper.h"
#include "thread_pool.h"
#include "transcript_json.h"

namespace {

// The reason given when the model does not fit in memory (see morvelin_whisper.h).
constexpr const char* kOutOfMemory = "out of memory";

// The copy includes the terminating NUL. The result is null if the allocation fails, and it is
// released with `mv_free`, which calls `std::free` to match `malloc`.
char* to_c_string(const std::string& s) {
    char* out = static_cast<char*>(std::malloc(s.size() + 1));
    if (out) std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

int64_t elapsed_ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

namespace mvw {

// Every outcome becomes a JSON string, with failures as `error_json`. Cancellation is checked
// before loading, during loading (as `Cancelled`) and again before the run.
std::string transcribe_to_json(const std::string& model_path, const float* samples, int64_t n_samples,
                               const TranscribeOptions& options, int n_threads, bool full) {
    const CancelFlag cancel(options.cancel);
    if (cancel.raised()) return dump_json(error_json("cancelled"));
    const auto t_load = std::chrono::steady_clock::now();
    // A thread count of 0 or less still gives a pool of one thread.
    ThreadPool pool(std::max(1, n_threads));
    std::unique_ptr<Model> model;
    try {
        model = load_model(model_path, cancel, &pool);
    } catch (const Cancelled&) {
        return dump_json(error_json("cancelled"));
    } catch (const std::bad_alloc&) {
        // Named apart from a damaged file: the caller advises a smaller model, not a new download.
        return dump_json(error_json(std::string("cannot load model: ") + kOutOfMemory));
    } catch (const std::exception& e) {
        return dump_json(error_json(std::string("cannot load model: ") + e.what()));
    }
    // The load time also counts the creation of the thread pool.
    const int64_t load_ms = elapsed_ms(t_load);
    const auto t_run = std::chrono::steady_clock::now();
    Transcriber transcriber(*model, pool);
    try {
        // Catches a cancel raised while the model was loading, before the run starts.
        cancel.check();
        const Transcript t = transcriber.run(samples, n_samples, options);
        return dump_json(transcript_json(t, *model, load_ms, elapsed_ms(t_run), full));
    } catch (const Cancelled&) {
        return dump_json(error_json("cancelled"));
    } catch (const std::exception& e) {
        return dump_json(error_json(e.what()));
    }
}

}  // namespace mvw

// Returns a `malloc`'d JSON string, null only if that allocation fails, which the caller releases
// with `mv_free`. `progress` and `cancel` are handed on as they are.
extern "C" char* mv_transcribe(const char* model_path, const float* samples, int32_t n_samples, const char* language,
                               int32_t n_threads, int32_t max_segment_chars, const char* vad_model_path,
                               int32_t* progress, int32_t* cancel, int32_t translate) {
    try {
        if (!model_path) return to_c_string(mvw::dump_json(mvw::error_json("cannot load model: no path given")));
        // A negative count, or a positive count with a null buffer, is refused; zero samples with
        // a null buffer is accepted.
        if (n_samples < 0 || (n_samples > 0 && !samples))
            return to_c_string(mvw::dump_json(mvw::error_json("invalid audio buffer")));
        mvw::TranscribeOptions o;
        // A null or empty language becomes "auto".
        o.language = language && *language ? language : "auto";
        o.translate = translate != 0;
        // A negative limit is turned into 0.
        o.max_len = std::max(0, max_segment_chars);
        o.vad_model = vad_model_path ? vad_model_path : "";
        o.progress = progress;
        o.cancel = cancel;
        return to_c_string(mvw::transcribe_to_json(model_path, samples, n_samples, o, n_threads, false));
    } catch (const std::exception& e) {
        return to_c_string(mvw::dump_json(mvw::error_json(e.what())));
    } catch (...) {
        return to_c_string(mvw::dump_json(mvw::error_json("internal error")));
    }
}

extern "C" void mv_free(char* result) { std::free(result); }
