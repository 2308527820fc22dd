#pragma once

#include "speech/model_catalogue.h"

namespace vexila {

// The whole vexila-cli program over the models of `catalogue`: start-up, the command named by
// `argv`, and its exit status.
int runCliProgram(int argc, char **argv, const ModelCatalogue &catalogue);

}  // namespace vexila
