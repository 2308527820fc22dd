/*
 * Builds the card for one speech model on the models page and keeps it in step with the download
 * and model stores. `state` is worked out from the services on every call. `refresh` rebuilds the
 * pill row, the error line and the progress each time, but rebuilds the action area only when the
 * state differs from the one last shown. The actions work on the stores directly or through
 * dialogs. After changing the chosen or present models, the card emits `changed` so that the page
 * refreshes every card. `deleteModelText` gives the delete dialog's body.
 */
#include "core/ui/model_card.h"

#include "core/app_services.h"
#include "core/app_settings.h"
#include "core/ui/circle_button.h"
#include "core/ui/dialog.h"
#include "core/ui/download_bar.h"
#include "core/ui/download_confirmation.h"
#include "core/ui/icons.h"
#include "core/ui/overlay_result.h"
#include "core/ui/pill.h"
#include "core/ui/soft_card.h"
#include "core/ui/theme.h"
#include "speech/model_catalogue.h"
#include "speech/model_ratings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexila {

namespace {

// "Chính xác" or "Tốc độ" with four small bars, `filled` of them filled.
class RatingMeter : public QWidget {
 public:
  RatingMeter(const QString &label, int filled) : _label(label), _filled(filled) {
    // The accessible name reads, for example, "Tốc độ 3/4".
    setAccessibleName(label + QStringLiteral(" ") + QString::number(filled) + QStringLiteral("/4"));
    setFixedHeight(20);
    // The width fits the label plus four bars at 18 pixels each and 12 pixels of gap, enough for
    // what `paintEvent` draws.
    setMinimumWidth(QFontMetrics(textFont(TextRole::bodySmall)).horizontalAdvance(label) + 4 * 18 + 12);
  }

 protected:
  void paintEvent(QPaintEvent *) override {
    const AppColors &colors = appColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(textFont(TextRole::bodySmall));
    painter.setPen(colors.muted);
    const int labelWidth = QFontMetrics(painter.font()).horizontalAdvance(_label);
    painter.drawText(QRect(0, 0, labelWidth, height()), Qt::AlignVCenter, _label);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
      // Bars whose index is below `_filled` use the ink colour; the rest use the line colour. A
      // value of 0 leaves all four empty.
      painter.setBrush(i < _filled ? colors.ink : colors.line);
      // Each bar is 14 by 6 pixels, set 18 apart and 10 pixels after the label. The 7-pixel top
      // offset centres it in the 20-pixel height.
      painter.drawRoundedRect(QRectF(labelWidth + 10 + i * 18, 7, 14, 6), 3, 3);
    }
  }

 private:
  QString _label;
  int _filled;
};

QLabel *textLabel(const QString &text, TextRole role) {
  auto *label = new QLabel(text);
  setTextRole(label, role);
  label->setWordWrap(true);
  return label;
}

}  // namespace

// The only model in use gets a warning that new subtitles would need a new download of its size.
// Any other model is simply described as space freed.
QString deleteModelText(const ModelInfo &model, bool onlyOneInUse) {
  const QString size = megabytesText(model.sizeBytes);
  if (onlyOneInUse)
    return QStringLiteral("Đây là model duy nhất. Muốn tạo phụ đề mới sẽ phải tải lại (") + size +
           QStringLiteral("). Dự án đã làm không bị ảnh hưởng.");
  return QStringLiteral("Giải phóng ") + size + QStringLiteral(". Có thể tải lại bất cứ lúc nào.");
}

ModelCard::ModelCard(AppServices &services, const ModelInfo &model, QWidget *parent)
    : QWidget(parent), _services(services), _model(model), _pillRow(new QWidget), _error(new QLabel) {
  setAccessibleName(model.label);
  auto *column = new QVBoxLayout(this);
  // Every margin includes the shadow room, because `paintEvent` draws the card inset by that
  // amount and paints the shadow in the gap.
  column->setContentsMargins(20 + SoftCard::kShadowRoom, 18 + SoftCard::kShadowRoom, 20 + SoftCard::kShadowRoom,
                             18 + SoftCard::kShadowRoom);
  column->setSpacing(8);
  auto *top = new QHBoxLayout(_pillRow);
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(10);
  column->addWidget(_pillRow);
  column->addWidget(textLabel(model.note, TextRole::bodySmall));
  const ModelRatings ratings = modelRatings(model.file);
  auto *meters = new QHBoxLayout;
  meters->setSpacing(24);
  meters->addWidget(new RatingMeter(QStringLiteral("Chính xác"), ratings.accuracy));
  meters->addWidget(new RatingMeter(QStringLiteral("Tốc độ"), ratings.speed));
  meters->addStretch();
  column->addLayout(meters);
  if (!ratings.note.isEmpty()) column->addWidget(textLabel(ratings.note, TextRole::bodySmall));
  setTextRole(_error, TextRole::bodySmall);
  _error->setWordWrap(true);
  _error->setStyleSheet(QStringLiteral("color: %1").arg(appColors().danger.name()));
  column->addWidget(_error);
  _actionArea = new QVBoxLayout;
  column->addLayout(_actionArea);
  // `_shownState` is still empty at this point, so this first `refresh` also builds the action
  // area.
  refresh();
}

ModelState ModelCard::state() const {
  // A running download wins over every other state. "In use" needs the model present and its file
  // equal to the preferred model's file.
  if (_services.downloads().isDownloading(_model)) return ModelState::downloading;
  if (!_services.models().has(_model)) return ModelState::absent;
  const std::optional<ModelInfo> preferred = _services.models().preferred();
  return preferred && preferred->file == _model.file ? ModelState::inUse : ModelState::present;
}

void ModelCard::setRecommended(bool recommended, const std::optional<DeviceInfo> &device) {
  _recommended = recommended;
  _device = device;
  // Clearing the shown state forces `refresh` to rebuild the actions even when the state is
  // unchanged. The absent-state download button's style depends on `_recommended`.
  _shownState.reset();
  refresh();
}

void ModelCard::refresh() {
  const ModelState now = state();
  auto *top = static_cast<QHBoxLayout *>(_pillRow->layout());
  // The row is emptied completely, stretch included. For a spacer item, `widget()` is null and
  // deleting null does nothing.
  while (QLayoutItem *item = top->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  auto *label = new QLabel(_model.label);
  setTextRole(label, TextRole::titleMedium);
  top->addWidget(label);
  if (now == ModelState::inUse) {
    top->addWidget(new Pill(QStringLiteral("Đang dùng")));
  } else if (_recommended) {
    top->addWidget(
        new Pill(_device ? QStringLiteral("Hợp máy RAM ") + ramLabel(_device->totalRam) : QStringLiteral("Khuyên dùng"),
                 &AppColors::soft));
  }
  top->addStretch();
  top->addWidget(textLabel(megabytesText(_model.sizeBytes), TextRole::label));
  const QString error = _services.downloads().errors().value(_model.file);
  _error->setText(error);
  // The stored error stays hidden during a download, so a retry does not show the old failure; the
  // store still keeps it.
  _error->setVisible(!error.isEmpty() && now != ModelState::downloading);
  // An empty optional never equals a state, so the first call always builds the actions.
  if (_shownState != now) {
    _shownState = now;
    _buildActions();
  }
  // Progress is updated in place on every refresh. A file with no progress entry gets the map's
  // default value.
  if (auto *bar = _actions ? _actions->findChild<DownloadBar *>() : nullptr)
    bar->setFraction(_services.downloads().progress().value(_model.file));
}

void ModelCard::_buildActions() {
  delete _actions;
  _actions = new QWidget;
  auto *row = new QHBoxLayout(_actions);
  row->setContentsMargins(0, 6, 0, 0);
  row->setSpacing(10);
  // Decimal megabytes, rounded: 147,951,465 bytes gives "148 MB".
  const QString size = QString::number(std::llround(_model.sizeBytes / 1e6)) + QStringLiteral(" MB");
  switch (*_shownState) {
    case ModelState::downloading: {
      auto *bar = new DownloadBar(_model.sizeBytes);
      // Stopping only cancels the download. The card changes state later, when the downloads store
      // triggers `refresh`.
      connect(bar->stopButton(), &CircleButton::clicked, this, [this] { _services.downloads().cancel(_model); });
      row->addWidget(bar);
      break;
    }
    case ModelState::inUse: {
      auto *check = new QLabel(iconGlyph("check-circle"));
      check->setFont(iconFont(20));
      row->addWidget(check);
      row->addWidget(textLabel(QStringLiteral("Đang dùng để nhận diện"), TextRole::label), 1);
      auto *remove = new QPushButton(QStringLiteral("Xóa"));
      setButtonVariant(remove, "text");
      connect(remove, &QPushButton::clicked, this, &ModelCard::_askDelete);
      row->addWidget(remove);
      break;
    }
    case ModelState::present: {
      auto *use = new QPushButton(QStringLiteral("Dùng model này"));
      setButtonVariant(use, "outlined");
      connect(use, &QPushButton::clicked, this, &ModelCard::_use);
      row->addWidget(use, 1);
      auto *remove = new CircleButton("trash", false, 40, QStringLiteral("Xóa"));
      connect(remove, &CircleButton::clicked, this, &ModelCard::_askDelete);
      row->addWidget(remove);
      break;
    }
    case ModelState::absent: {
      // A model with a stored download error offers "Tải tiếp" instead of "Tải về".
      const bool failed = _services.downloads().errors().contains(_model.file);
      const bool filled = _recommended;
      auto *download = new QPushButton((failed ? QStringLiteral("Tải tiếp · ") : QStringLiteral("Tải về · ")) + size);
      // The recommended model keeps the default filled button with an `onInk` icon; the others are
      // outlined with an `ink` icon. `setThemedIcon` keeps either colour right across theme
      // changes.
      setThemedIcon(download, "download-simple", 18, filled ? &AppColors::onInk : &AppColors::ink);
      if (!filled) setButtonVariant(download, "outlined");
      connect(download, &QPushButton::clicked, this, &ModelCard::_download);
      row->addWidget(download, 1);
      break;
    }
  }
  _actionArea->addWidget(_actions);
}

void ModelCard::_use() {
  // Nothing is refreshed here. The page answers `changed` by refreshing every card, this one
  // included.
  _services.settings().setModel(_model.file);
  emit changed();
}

void ModelCard::_download() {
  // The continuation is tied to this card, so Qt cancels it if the card is destroyed before the
  // user answers.
  confirmDownload(this, _model).then(this, [this](bool go) {
    if (go) _services.downloads().start(_model);
  });
}

void ModelCard::_askDelete() {
  const ModelStore &store = _services.models();
  int present = 0;
  // Counts the present models across the whole catalogue. With two present, deleting the one in
  // use gets the plain "Giải phóng" text.
  for (const ModelInfo &model : store.catalogue().models) present += store.has(model) ? 1 : 0;
  const bool onlyOneInUse = state() == ModelState::inUse && present == 1;
  Dialog *dialog =
      showDialog(this, {QStringLiteral("Xóa ") + _model.label + QStringLiteral("?"),
                        deleteModelText(_model, onlyOneInUse),
                        {{QStringLiteral("Hủy"), false, "text"}, {QStringLiteral("Xóa"), true, "danger"}}});
  overlayResult(dialog).then(this, [this](const QVariant &value) {
    // A dismissed dialog (invalid value) or "Hủy" (false) leaves the model in place.
    if (!value.isValid() || !value.toBool()) return;
    _services.models().deleteModel(_model);
    emit changed();
  });
}

void ModelCard::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The card body is inset by the shadow room on every side so that the soft shadow has space to
  // paint around it. The corners are rounded with a 24-pixel radius.
  const QRectF box = QRectF(rect()).adjusted(SoftCard::kShadowRoom, SoftCard::kShadowRoom, -SoftCard::kShadowRoom,
                                             -SoftCard::kShadowRoom);
  paintSoftShadow(painter, box, 24, 2, 12);
  painter.setPen(Qt::NoPen);
  painter.setBrush(appColors().surface);
  painter.drawRoundedRect(box, 24, 24);
}

void ModelCard::mouseReleaseEvent(QMouseEvent *event) {
  // A tap on a present model that is not in use chooses it.
  if (event->button() == Qt::LeftButton && state() == ModelState::present) _use();
  // The event still goes to the base class after the tap is handled.
  QWidget::mouseReleaseEvent(event);
}

}  // namespace vexila
