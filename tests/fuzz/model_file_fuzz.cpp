// libFuzzer target: the model loader must refuse any malformed file with a
// ModelError and never crash, read out of bounds or allocate without bound.
#include "model_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  try {
    const auto model = mvw::parse_model(data, size);
    (void)model;
  } catch (const mvw::ModelError &) {
  }
  return 0;
}
