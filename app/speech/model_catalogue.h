#pragma once

#include "speech/model_info.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vexila {

// Where the models are fetched from: the recognition models and the voice-activity model
// lie in two repositories of the model hosting server. Tests give local addresses.
struct ModelSources {
  QString recognitionBase = QStringLiteral("https://huggingface.co/ggerganov/whisper.cpp/resolve/main/");
  QString voiceActivityBase = QStringLiteral("https://huggingface.co/ggml-org/whisper-vad/resolve/main/");
};

// The models the application offers, in display order (also the fallback order of
// ModelStore::preferred), and the voice-activity model that recognition needs beside them.
struct ModelCatalogue {
  QList<ModelInfo> models;
  ModelInfo voiceActivity;

  const ModelInfo *find(const QString &file) const;
};

// The catalogue with its download addresses under `sources`.
ModelCatalogue modelCatalogue(const ModelSources &sources = {});

// Models of earlier releases that are deleted at start-up.
QStringList retiredModelFiles();

// The model suggested for a machine with `totalMemoryBytes` of memory.
ModelInfo recommendedModel(qint64 totalMemoryBytes);

// The memory size a user would name for a machine reporting `bytes` ("8 GB").
QString ramLabel(qint64 bytes);

}  // namespace vexila
