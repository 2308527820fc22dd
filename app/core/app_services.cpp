#include "core/app_services.h"

#include "core/app_settings.h"

namespace vexila {

AppServices::AppServices(QString dataDir, AppSettings &settings, ModelCatalogue catalogue, QObject *parent)
    : QObject(parent),
      _dataDir(std::move(dataDir)),
      _settings(settings),
      _projects(_dataDir),
      _models(
          _dataDir, [&settings] { return settings.model(); }, std::move(catalogue)),
      // A finished download becomes the chosen model, as when the user picks it.
      _downloads(
          _models, [&settings](const ModelInfo &done) { settings.setModel(done.file); }, this) {}

}  // namespace vexila
