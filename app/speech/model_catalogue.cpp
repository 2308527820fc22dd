/*
 * Builds the offered recognition models and the voice-activity model, each with a file name,
 * label, download address, expected SHA-256 and size. Each address is the ModelSources base for
 * its repository joined with the file name. recommendedModel picks a model by memory size from the
 * default catalogue, and ramLabel rounds a byte count to a familiar memory size.
 */
#include "speech/model_catalogue.h"

#include <cmath>

namespace vexila {

namespace {

// 2^30 bytes, one GiB.
constexpr double kBytesPerGiB = 1073741824.0;

// The values are given in the order file, label, address, checksum, size, note.
ModelInfo recognitionModel(const ModelSources &sources, const char *file, const char *label, qint64 sizeBytes,
                           const char *note, const char *sha256) {
  const QString name = QString::fromUtf8(file);
  return {name,      QString::fromUtf8(label), sources.recognitionBase + name, QString::fromLatin1(sha256),
          sizeBytes, QString::fromUtf8(note)};
}

}  // namespace

// Searches the recognition models first, then the voice-activity model; returns null for any other
// name.
const ModelInfo *ModelCatalogue::find(const QString &file) const {
  for (const ModelInfo &model : models)
    if (model.file == file) return &model;
  return voiceActivity.file == file ? &voiceActivity : nullptr;
}

ModelCatalogue modelCatalogue(const ModelSources &sources) {
  ModelCatalogue catalogue;
  catalogue.models = {
      recognitionModel(sources, "ggml-small-q5_1.bin", "Chuẩn", 190085487, "Chính xác hơn · máy tầm trung trở lên",
                       "ae85e4a935d7a567bd102fe55afc16bb595bdb618e11b2fc7591bc08120411bb"),
      recognitionModel(sources, "ggml-base-q5_1.bin", "Nhẹ", 59707625, "Nhanh, nhẹ · cho máy cũ hoặc ít RAM",
                       "422f1ae452ade6f30a004d7e5c6a43195e4433bc370bf23fac9cc591f01a8898"),
      recognitionModel(sources, "ggml-large-v3-turbo-q5_0.bin", "Cao cấp", 574041195,
                       "Turbo · cân bằng tốc độ và độ chính xác · đa ngôn ngữ",
                       "394221709cd5ad1f40c46e6031ca61bce88931e6e088c188294c6d5a55ffa7e2"),
      recognitionModel(sources, "ggml-large-v3-q5_0.bin", "Chính xác cao (Large-v3)", 1081140203,
                       "Ưu tiên độ chính xác · đa ngôn ngữ · chậm hơn Turbo",
                       "d75795ecff3f83b5faa89d1900604ad8c780abd5739fae406de19f23ecd98ad1"),
  };
  const QString vadFile = QStringLiteral("ggml-silero-v6.2.0.bin");
  catalogue.voiceActivity = {vadFile,
                             QStringLiteral("VAD (Silero)"),
                             sources.voiceActivityBase + vadFile,
                             QStringLiteral("2aa269b785eeb53a82983a20501ddf7c1d9c48e33ab63a41391ac6c9f7fb6987"),
                             885098,
                             QString()};
  return catalogue;
}

QStringList retiredModelFiles() {
  return {QStringLiteral("ggml-phowhisper-small-q5_0.bin"), QStringLiteral("ggml-phowhisper-small-q5_1.bin")};
}

ModelInfo recommendedModel(qint64 totalMemoryBytes) {
  const double gib = double(totalMemoryBytes) / kBytesPerGiB;
  // Half-GiB margins: a 4 GiB machine (4.0) gets base, 8 GiB gets small, and 16 GiB gets turbo.
  const QString file = gib < 4.5    ? QStringLiteral("ggml-base-q5_1.bin")
                       : gib < 10.5 ? QStringLiteral("ggml-small-q5_1.bin")
                                    : QStringLiteral("ggml-large-v3-turbo-q5_0.bin");
  // Dereferences without a check, relying on each of the three names above being in the catalogue.
  return *modelCatalogue().find(file);
}

QString ramLabel(qint64 bytes) {
  const double gib = double(bytes) / kBytesPerGiB;
  // Picks the first common size no more than 0.05 GiB below the reading: 7.7 gives "8 GB", 8.03
  // still gives "8 GB", and 8.1 gives "12 GB". Above 24 GiB, the reading is rounded up, so 32.0
  // gives "32 GB".
  for (int size : {2, 3, 4, 6, 8, 12, 16, 24})
    if (size >= gib - 0.05) return QString::number(size) + QStringLiteral(" GB");
  return QString::number(qint64(std::ceil(gib))) + QStringLiteral(" GB");
}

}  // namespace vexila
