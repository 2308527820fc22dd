/*
 * Converts a model catalogue to and from a JSON file: an object with a "models" array and a
 * "voiceActivity" object, each entry holding six ModelInfo fields. toJson and fromJson keep the
 * key names shared, so a written file reads back to the same catalogue.
 */
#include "catalogue_file.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace pipeline_fixture {

namespace {

QJsonObject toJson(const vexila::ModelInfo &model) {
  return {{"file", model.file},     {"label", model.label},         {"url", model.url},
          {"sha256", model.sha256}, {"sizeBytes", model.sizeBytes}, {"note", model.note}};
}

vexila::ModelInfo fromJson(const QJsonObject &json) {
  // Positional initialisation, so the order must follow ModelInfo's fields. Missing keys give
  // empty strings and a size of 0.
  return {json["file"].toString(),   json["label"].toString(),      json["url"].toString(),
          json["sha256"].toString(), json["sizeBytes"].toInteger(), json["note"].toString()};
}

}  // namespace

void writeCatalogueFile(const QString &path, const vexila::ModelCatalogue &catalogue) {
  QJsonArray models;
  for (const vexila::ModelInfo &model : catalogue.models) models.append(toJson(model));
  QFile file(path);
  // An existing file is truncated; a file that cannot be opened throws std::runtime_error.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write the catalogue");
  file.write(
      QJsonDocument(QJsonObject{{"models", models}, {"voiceActivity", toJson(catalogue.voiceActivity)}}).toJson());
}

vexila::ModelCatalogue readCatalogueFile(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the catalogue");
  // Text that is not valid JSON gives an empty object, so the result is a catalogue with no models
  // and an empty voiceActivity, with nothing thrown.
  const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
  vexila::ModelCatalogue catalogue;
  for (const QJsonValue &model : json["models"].toArray()) catalogue.models.append(fromJson(model.toObject()));
  catalogue.voiceActivity = fromJson(json["voiceActivity"].toObject());
  return catalogue;
}

}  // namespace pipeline_fixture
