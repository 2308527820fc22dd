#pragma once

#include "core/ui/page.h"
#include "core/video_engine_client.h"

#include <QList>

#include <optional>

class QPushButton;
class QVBoxLayout;

namespace vexila {

class AppServices;
class ModelCard;

// "Cài đặt": the appearance, the speech models with their downloads, the correction dictionary
// and the ways to the licences and the developer tools. In its first-setup mode ("Chuẩn bị
// một lần") only the models, and the page closes itself once a model is usable.
class ModelsPage : public Page {
  Q_OBJECT

 public:
  enum class Mode { normal, firstSetup };

  ModelsPage(AppServices &services, Mode mode, QWidget *parent = nullptr);

  Mode mode() const { return _mode; }
  QList<ModelCard *> cards() const { return _cards; }
  QList<QPushButton *> themeChips() const { return _themeChips; }

 private:
  void _addAppearance(QVBoxLayout *column);
  void _addDictionary(QVBoxLayout *column);
  void _showDictionary();
  void _refresh();
  void _onDownloads();
  void _setDevice(const std::optional<DeviceInfo> &device);

  AppServices &_services;
  Mode _mode;
  QList<ModelCard *> _cards;
  QList<QPushButton *> _themeChips;
  QVBoxLayout *_dictionary = nullptr;
  bool _closing = false;
};

}  // namespace vexila
