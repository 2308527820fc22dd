#pragma once

#include "core/project_store.h"
#include "speech/downloads.h"
#include "speech/model_store.h"

#include <QObject>
#include <QString>

namespace vexila {

class AppSettings;

// The long-lived logic objects every screen of the window works with, made once by the
// program after start-up and handed down to the pages it opens. Owns the stores and the
// model downloads; the settings are the program's own object.
class AppServices : public QObject {
  Q_OBJECT

 public:
  // `catalogue` names the models the pages offer; tests give one that lists their own models.
  AppServices(QString dataDir, AppSettings &settings, ModelCatalogue catalogue = modelCatalogue(),
              QObject *parent = nullptr);

  const QString &dataDir() const { return _dataDir; }
  AppSettings &settings() const { return _settings; }
  const ProjectStore &projects() const { return _projects; }
  const ModelStore &models() const { return _models; }
  Downloads &downloads() { return _downloads; }

 private:
  QString _dataDir;
  AppSettings &_settings;
  ProjectStore _projects;
  ModelStore _models;
  Downloads _downloads;
};

}  // namespace vexila
