/*
 * Runs one speech recognition through the engine's shared library and turns its JSON answer into
 * segments, words and timings. runTranscription opens an EngineLibrary for the request, looks up
 * mv_transcribe and mv_free, and passes the samples and settings across the C interface. It copies
 * the answer before handing it back to mv_free, then passes the copy to decodeTranscription.
 * decodeTranscription maps an "error" field to a ModelLoadError or a TranscribeError. The library
 * name is one process-wide string, read by speechEngineLibrary and replaced by
 * setSpeechEngineLibrary.
 */
#include "speech/engine_binding.h"

#include <climits>
#include <dlfcn.h>
#include <memory>
#include <string_view>

namespace vexila {

namespace {

// How the engine begins the error of a model it refused, and the whole reason when memory ran out.
const QString kCannotLoadModel = QStringLiteral("cannot load model");
constexpr std::string_view kOutOfMemory = "cannot load model: out of memory";

using TranscribeFunction = const char *(*)(const char *model, const float *samples, int32_t count, const char *language,
                                           int32_t threads, int32_t maxSegmentChars, const char *vadModel,
                                           int32_t *progress, int32_t *cancel, int32_t translate);
using FreeFunction = void (*)(const char *text);

// A function-local static, so the name exists from the first call whatever the order of static
// initialisation; the setter assigns through this same reference.
std::string &libraryName() {
  static std::string name = "libMorvelinWhisper.so";
  return name;
}

// The engine library, closed when the call is over so nothing of it lingers
// between runs.
class EngineLibrary {
 public:
  // RTLD_NOW resolves every symbol at open, so a library with unresolved references fails here
  // rather than part-way through a call. Throwing from the constructor means the destructor never
  // runs for a handle that was never opened.
  explicit EngineLibrary(const std::string &name) : _handle(dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (!_handle) throw TranscribeError(loaderError("cannot open " + name));
  }
  ~EngineLibrary() { dlclose(_handle); }
  EngineLibrary(const EngineLibrary &) = delete;
  EngineLibrary &operator=(const EngineLibrary &) = delete;

  template <typename Function>
  Function symbol(const char *name) const {
    // Clears any earlier loader message, so loaderError reports only this lookup's reason.
    dlerror();
    void *address = dlsym(_handle, name);
    if (!address) throw TranscribeError(loaderError(std::string("missing function ") + name));
    // The caller picks Function; it must match the engine's real signature, since nothing here
    // checks it.
    return reinterpret_cast<Function>(address);
  }

 private:
  void *_handle;

  // dlerror returns null when the loader recorded nothing, and then only `what` is used, e.g.
  // "missing function mv_free" with no reason appended.
  static std::string loaderError(const std::string &what) {
    const char *reason = dlerror();
    return reason ? what + ": " + reason : what;
  }
};

Segment segmentFrom(const Json &object) {
  requireObject(object, "segment");
  Segment segment;
  segment.startMs = requireInt(object, "startMs");
  segment.endMs = requireInt(object, "endMs");
  segment.text = requireString(object, "text").trimmed();
  return segment;
}

// Used for the mandatory "segments" and for "words"; a missing key or a non-array value both throw
// the same JsonTypeError.
const Json &requireArray(const Json &object, const char *key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_array()) throw JsonTypeError(std::string(key) + ": expected an array");
  return *it;
}

}  // namespace

// A suffix match: "cannot load model: out of memory" gives true, while "cannot load model: bad
// file" gives false.
bool ModelLoadError::outOfMemory() const { return std::string_view(what()).ends_with(kOutOfMemory); }

const std::string &speechEngineLibrary() { return libraryName(); }
void setSpeechEngineLibrary(const std::string &nameOrPath) { libraryName() = nameOrPath; }

TranscribeResult decodeTranscription(const std::string &text) {
  const Json answer = Json::parse(text);
  requireObject(answer, "engine answer");
  // The error is checked first, so an error answer needs none of the segments or timing fields
  // that are required below.
  if (const auto error = optionalString(answer, "error")) {
    // The model-load case is tested first because ModelLoadError is the narrower type; any other
    // engine text becomes a plain TranscribeError.
    if (error->contains(kCannotLoadModel)) throw ModelLoadError(error->toStdString());
    throw TranscribeError(error->toStdString());
  }
  TranscribeResult result;
  for (const Json &segment : requireArray(answer, "segments")) result.segments.append(segmentFrom(segment));
  // An absent or null "words" leaves the list empty, but a present non-array value still throws.
  if (answer.contains("words") && !answer["words"].is_null()) {
    for (const Json &word : requireArray(answer, "words")) result.words.append(Segment::fromWordJson(word));
  }
  result.loadMs = requireInt(answer, "loadMs");
  result.runMs = requireInt(answer, "runMs");
  result.lang = optionalString(answer, "lang").value_or(QString());
  return result;
}

TranscribeResult runTranscription(const TranscribeRequest &request, int32_t *progressCell, int32_t *cancelFlag) {
  // The count crosses the interface as int32_t; at 16 kHz this limit is about 37 hours of mono
  // audio.
  if (request.samples.size() > size_t(INT32_MAX)) throw TranscribeError("audio too long for the engine");
  // The library stays open until this function returns, so mv_free is still loaded when it runs
  // below.
  const EngineLibrary engine(request.engineLibrary);
  const auto transcribe = engine.symbol<TranscribeFunction>("mv_transcribe");
  const auto release = engine.symbol<FreeFunction>("mv_free");
  const char *answer = transcribe(request.modelPath.c_str(), request.samples.data(), int32_t(request.samples.size()),
                                  request.language.c_str(), request.threads, request.maxSegmentChars,
                                  request.vadModelPath.c_str(), progressCell, cancelFlag, request.translate ? 1 : 0);
  if (!answer) throw TranscribeError("the speech engine returned no answer");
  // The text is copied before mv_free, because the engine's buffer is no longer usable after
  // release.
  const std::string text(answer);
  release(answer);
  return decodeTranscription(text);
}

}  // namespace vexila
