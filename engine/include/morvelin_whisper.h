/* MorvelinWhisper: speech recognition with Whisper models in ggml files.
 *
 * mv_transcribe runs one recognition synchronously and returns a JSON object
 * as NUL-terminated UTF-8 text, to be released with mv_free:
 *   on success {"segments":[{"startMs","endMs","text"}...],
 *               "words":[{"s","e","t"}...], "loadMs", "runMs", "lang"}
 *   on failure {"error": "..."}; a model that cannot be loaded gives a text
 *   containing "cannot load model" and the reason, which is exactly
 *   "cannot load model: out of memory" when the machine lacks the memory and
 *   names what is wrong with the file otherwise.
 */
#ifndef MORVELIN_WHISPER_H
#define MORVELIN_WHISPER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define MV_API __attribute__((visibility("default")))
#else
#define MV_API
#endif

/* model_path: ggml Whisper model file.
 * samples, n_samples: mono float samples at 16 kHz.
 * language: "vi", "en", ... or "auto" to detect it.
 * n_threads: worker threads for the matrix work (at least 1 is used).
 * max_segment_chars: longest segment in characters, split at word
 *   boundaries; 0 for no limit.
 * vad_model_path: Silero VAD ggml model, or "" for none.
 * progress: receives the percentage done while running: 0..100, never
 *   decreasing, moving within long windows too; 100 when the call succeeds.
 * cancel: set *cancel non-zero from another thread to stop the run; at any
 *   stage the call then returns within a fraction of a second with
 *   {"error": "cancelled"}. Both cells must stay valid until the call returns,
 *   be 4-byte aligned, and be read and written atomically by the caller (in
 *   C++, through std::atomic_ref<int32_t>), as the engine does.
 * translate: 1 to translate the speech into English, 0 to transcribe. */
MV_API char* mv_transcribe(const char* model_path, const float* samples, int32_t n_samples, const char* language,
                           int32_t n_threads, int32_t max_segment_chars, const char* vad_model_path, int32_t* progress,
                           int32_t* cancel, int32_t translate);

/* Releases a text returned by mv_transcribe (null is allowed). */
MV_API void mv_free(char* result);

#ifdef __cplusplus
}
#endif

#endif
