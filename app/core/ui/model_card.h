#pragma once

#include "core/video_engine_client.h"
#include "speech/model_info.h"

#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace vexila {

class AppServices;

// What a model card's action area offers.
enum class ModelState { downloading, inUse, present, absent };

// One catalogue model on the models page: its label with a pill ("Đang dùng", "Khuyên dùng" or
// "Hợp máy RAM …") and size, its note, the accuracy and speed meters, the extra note, the last
// download error, and the action area of its state. `refresh` follows the stores.
class ModelCard : public QWidget {
  Q_OBJECT

 public:
  ModelCard(AppServices &services, const ModelInfo &model, QWidget *parent = nullptr);

  const ModelInfo &model() const { return _model; }
  ModelState state() const;
  // The recommendation and the device facts it came from (none: unknown).
  void setRecommended(bool recommended, const std::optional<DeviceInfo> &device);
  void refresh();

 signals:
  // The chosen or present models changed here; every card should follow.
  void changed();

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

 private:
  void _buildActions();
  void _use();
  void _askDelete();
  void _download();

  AppServices &_services;
  ModelInfo _model;
  bool _recommended = false;
  std::optional<DeviceInfo> _device;
  std::optional<ModelState> _shownState;
  QWidget *_pillRow;
  QLabel *_error;
  QVBoxLayout *_actionArea;
  QWidget *_actions = nullptr;
};

// The text of the delete dialog of `model`: the only present model in use, or one of several.
QString deleteModelText(const ModelInfo &model, bool onlyOneInUse);

}  // namespace vexila
