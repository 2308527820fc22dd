#pragma once

// A model catalogue written to a JSON file, for running vexila-cli over models the tests make.

#include "speech/model_catalogue.h"

#include <QString>

namespace pipeline_fixture {

void writeCatalogueFile(const QString &path, const vexila::ModelCatalogue &catalogue);
// The catalogue in the file; fails (throws) when the file cannot be read.
vexila::ModelCatalogue readCatalogueFile(const QString &path);

}  // namespace pipeline_fixture
