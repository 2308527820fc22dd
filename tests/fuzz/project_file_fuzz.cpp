// libFuzzer target: the project file reader must refuse any malformed file with a JSON error,
// and whatever it accepts must be safe to time, map through its cuts and write back.
#include "core/json_file.h"
#include "core/project.h"
#include "speech/cuts.h"
#include "subtitles/timeline.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace vexila;
  try {
    const Project project = Project::fromJson("/fuzz", parseJson({reinterpret_cast<const char *>(data), size}));
    (void)project.title();
    (void)project.outputMs();
    (void)project.outFrame();
    (void)mapSegments(project.segments, project.cuts);
    (void)keptRanges(project.cuts, project.durationMs);
    (void)project.timeline();
    (void)project.encode();
  } catch (const JsonTypeError &) {
  } catch (const JsonFormatError &) {
  }
  return 0;
}
