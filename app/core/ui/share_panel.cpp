/*
 * Builds the finished-export panel. Each action button closes the overlay with its Action value,
 * and the panel's closed signal sends that value on to saving or sharing, so an action runs only
 * after the panel has closed.
 */
#include "core/ui/share_panel.h"

#include "core/file_sharing.h"
#include "core/ui/circle_button.h"
#include "core/ui/gallery_save.h"
#include "core/ui/overlay.h"
#include "core/ui/panel.h"
#include "core/ui/pill.h"
#include "core/ui/theme.h"
#include "core/ui/toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vexila {

namespace {

enum Action { save, share };

// A large round button with its label under it; both press the button.
QWidget *action(const QString &icon, const QString &label, Action value) {
  auto *box = new QWidget;
  auto *column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto *button = new CircleButton(icon, value == save, 72, label);
  auto *text = new QLabel(label);
  setTextRole(text, TextRole::label);
  text->setAlignment(Qt::AlignCenter);
  // The buddy lets the label's mnemonic move focus to the button.
  text->setBuddy(button);
  column->addWidget(button, 0, Qt::AlignHCenter);
  column->addWidget(text);
  // int(value) travels through the closed overlay to the handler in showSharePanel.
  QObject::connect(button, &CircleButton::clicked, button, [button, value] { closeOverlay(button, int(value)); });
  return box;
}

}  // namespace

void shareExportedFile(QWidget *context, const QString &path) {
  // The toast appears after shareFile returns.
  shareFile(path);
  showToast(context, QStringLiteral("Đã chép tệp, hãy dán vào nơi bạn muốn gửi"));
}

void showSharePanel(QWidget *context, const QString &path, const std::optional<QString> &stats) {
  auto *content = new QWidget;
  content->setAccessibleName(QStringLiteral("Video đã sẵn sàng"));
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(28, 24, 28, 28);
  column->setSpacing(14);
  auto *title = new QLabel(QStringLiteral("Video đã sẵn sàng"));
  setTextRole(title, TextRole::titleLarge);
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  if (stats) {
    auto *pill = new Pill(*stats, &AppColors::soft);
    pill->setAccessibleName(*stats);
    column->addWidget(pill, 0, Qt::AlignHCenter);
  }
  column->addSpacing(10);
  auto *actions = new QHBoxLayout;
  actions->setSpacing(40);
  actions->addStretch();
  actions->addWidget(action("download-simple", QStringLiteral("Lưu vào thư viện"), save));
  actions->addWidget(action("share-network", QStringLiteral("Chia sẻ"), share));
  actions->addStretch();
  column->addLayout(actions);
  column->addStretch();

  Panel *panel = showPanel(context, content);
  // With `context` as the receiver, the connection ends if `context` is destroyed first.
  QObject::connect(panel, &Overlay::closed, context, [context, path](const QVariant &value) {
    // An invalid value means the panel was closed without an action.
    if (!value.isValid()) return;
    // Any valid value other than save counts as share.
    if (value.toInt() == save) {
      saveToGallery(context, path);
    } else {
      shareExportedFile(context, path);
    }
  });
}

}  // namespace vexila
