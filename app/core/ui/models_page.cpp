/*
 * Builds the settings page, or in first-setup mode a reduced page for the first download, with one
 * ModelCard per catalogue model. Normal mode adds theme chips above the cards, and below them the
 * auto-correct dictionary and links to licences and developer tools. A card's `changed` signal and
 * every Downloads change refresh all cards. Device facts decide which card is recommended: they
 * start unknown and are read asynchronously. In first-setup mode the page pops itself once a
 * preferred model exists.
 */
#include "core/ui/models_page.h"

#include "core/app_services.h"
#include "core/app_settings.h"
#include "core/license_registry.h"
#include "core/ui/circle_button.h"
#include "core/ui/developer_tools_page.h"
#include "core/ui/download_confirmation.h"
#include "core/ui/licenses_page.h"
#include "core/ui/model_card.h"
#include "core/ui/navigator.h"
#include "core/ui/page_header.h"
#include "core/ui/scrolling_column.h"
#include "core/ui/soft_card.h"
#include "core/ui/theme.h"
#include "core/ui/toast.h"
#include "speech/dictionary.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexila {

namespace {

QLabel *section(const QString &text) {
  auto *label = new QLabel(text);
  setTextRole(label, TextRole::sectionHeading);
  label->setContentsMargins(0, 12, 0, 0);
  return label;
}

QLabel *paragraph(const QString &text) {
  auto *label = new QLabel(text);
  setTextRole(label, TextRole::bodySmall);
  label->setWordWrap(true);
  return label;
}

}  // namespace

ModelsPage::ModelsPage(AppServices &services, Mode mode, QWidget *parent)
    : Page(mode == Mode::firstSetup ? QStringLiteral("Chuẩn bị một lần") : QStringLiteral("Cài đặt"), parent),
      _services(services),
      _mode(mode) {
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  // The header sits in the outer layout, above the scrolling body rather than inside it.
  outer->addWidget(new PageHeader(windowTitle()));
  auto *body = new QWidget;
  outer->addWidget(body, 1);
  QVBoxLayout *column = addScrollingColumn(body);
  if (mode == Mode::normal) _addAppearance(column);
  // First setup opens with a large wrapping heading; settings uses a plain section heading
  // instead.
  column->addWidget(mode == Mode::firstSetup ? [] {
    auto *heading = new QLabel(QStringLiteral("Tải model nhận diện giọng nói"));
    setTextRole(heading, TextRole::titleLarge);
    heading->setWordWrap(true);
    return heading;
  }()
                                             : section(QStringLiteral("Model nhận diện")));
  column->addWidget(
      paragraph(QStringLiteral("Chỉ cần tải một lần. Sau đó mọi thứ chạy trên máy, không cần mạng, "
                               "video không rời khỏi điện thoại. Nên dùng Wi-Fi; bị ngắt thì tải tiếp "
                               "được.")));
  for (const ModelInfo &model : services.models().catalogue().models) {
    auto *card = new ModelCard(services, model);
    connect(card, &ModelCard::changed, this, &ModelsPage::_refresh);
    column->addWidget(card);
    _cards << card;
  }
  // With no device facts yet, the recommendation comes from the catalogue alone. `readDevice`
  // replaces it when it finishes.
  _setDevice(std::nullopt);
  if (mode == Mode::normal) _addDictionary(column);
  // Every downloads change refreshes the cards and may end first setup.
  connect(&services.downloads(), &Downloads::changed, this, &ModelsPage::_onDownloads);
  // The continuation is tied to this page, so Qt cancels it if the page is destroyed before the
  // device facts arrive.
  readDevice().then(this, [this](const std::optional<DeviceInfo> &device) { _setDevice(device); });
}

void ModelsPage::_addAppearance(QVBoxLayout *column) {
  column->addWidget(section(QStringLiteral("Giao diện")));
  auto *chips = new QHBoxLayout;
  chips->setSpacing(8);
  const QList<std::pair<QString, ThemeMode>> modes = {{QStringLiteral("Theo hệ thống"), ThemeMode::system},
                                                      {QStringLiteral("Sáng"), ThemeMode::light},
                                                      {QStringLiteral("Tối"), ThemeMode::dark}};
  for (const auto &[label, mode] : modes) {
    auto *chip = new QPushButton(label);
    setButtonVariant(chip, "chip");
    chip->setCheckable(true);
    // Auto-exclusive checkable buttons with the same parent act as one radio group, so only one
    // mode stays checked.
    chip->setAutoExclusive(true);
    chip->setChecked(_services.settings().themeMode() == mode);
    // The binding `mode` is copied into the lambda by name, because structured bindings cannot be
    // captured directly before C++20.
    connect(chip, &QPushButton::clicked, this, [this, mode = mode] {
      try {
        _services.settings().setThemeMode(mode);
      } catch (const std::exception &) {
        showToast(this, QStringLiteral("Không lưu được cài đặt."));
      }
    });
    chips->addWidget(chip);
    _themeChips << chip;
  }
  chips->addStretch();
  column->addLayout(chips);
}

void ModelsPage::_addDictionary(QVBoxLayout *column) {
  column->addWidget(section(QStringLiteral("Từ điển tự sửa")));
  column->addWidget(
      paragraph(QStringLiteral("Áp dụng cho mỗi video mới. Thêm từ trong editor: Công cụ → Tìm & thay thế.")));
  auto *card = new SoftCard(QMargins(20, 14, 12, 14));
  // The card's layout is used as a QVBoxLayout; the cast relies on SoftCard giving it that type.
  _dictionary = static_cast<QVBoxLayout *>(card->layout());
  column->addWidget(card);
  _showDictionary();
  auto *licences = new QPushButton(QStringLiteral("Giấy phép mã nguồn mở"));
  setButtonVariant(licences, "text");
  connect(licences, &QPushButton::clicked, this, [this] {
    if (Navigator *navigator = navigatorOf(this)) navigator->push(new LicensesPage(LicenseRegistry::entries()));
  });
  column->addWidget(licences, 0, Qt::AlignLeft);
  auto *tools = new QPushButton(QStringLiteral("Công cụ đo (cho nhà phát triển)"));
  setButtonVariant(tools, "text");
  connect(tools, &QPushButton::clicked, this, [this] {
    if (Navigator *navigator = navigatorOf(this)) navigator->push(new DeveloperToolsPage(_services));
  });
  column->addWidget(tools, 0, Qt::AlignLeft);
}

void ModelsPage::_showDictionary() {
  // Each item's widget and nested layout are deleted, so a rebuild does not pile up old rows.
  while (QLayoutItem *item = _dictionary->takeAt(0)) {
    delete item->widget();
    delete item->layout();
    delete item;
  }
  // The dictionary is read from the data directory on each rebuild, so the list matches what is
  // stored.
  const Dictionary dictionary(_services.dataDir());
  Replacements entries;
  try {
    entries = dictionary.load();
  } catch (const std::exception &) {
    // An unreadable dictionary lists nothing here; the editor reports it where it is used.
  }
  if (entries.isEmpty()) {
    _dictionary->addWidget(paragraph(QStringLiteral("Chưa có từ nào")));
    return;
  }
  for (const auto &[find, replacement] : entries) {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The searched word is struck through before the arrow and its replacement. Both are escaped
    // because the label is rich text.
    auto *text = new QLabel(QStringLiteral("<s>%1</s>  →  %2").arg(find.toHtmlEscaped(), replacement.toHtmlEscaped()));
    text->setTextFormat(Qt::RichText);
    text->setAccessibleName(find + QStringLiteral(" → ") + replacement);
    layout->addWidget(text, 1);
    auto *remove = new CircleButton("x", false, 32, QStringLiteral("Bỏ"));
    connect(remove, &CircleButton::clicked, this, [this, key = find] {
      try {
        Dictionary(_services.dataDir()).remove(key);
      } catch (const std::exception &) {
        showToast(this, QStringLiteral("Không lưu được từ điển."));
      }
      // The list is rebuilt from disk after the attempt, whether or not the removal was saved.
      _showDictionary();
    });
    layout->addWidget(remove);
    _dictionary->addWidget(row);
  }
}

void ModelsPage::_setDevice(const std::optional<DeviceInfo> &device) {
  // Exactly the card whose file matches the suggested one is marked recommended. Every card also
  // gets the device facts and rebuilds its actions.
  const QString recommended = suggestedModel(_services.models().catalogue(), device).file;
  for (ModelCard *card : std::as_const(_cards)) card->setRecommended(card->model().file == recommended, device);
}

void ModelsPage::_refresh() {
  for (ModelCard *card : std::as_const(_cards)) card->refresh();
}

void ModelsPage::_onDownloads() {
  // Once the page has begun to close, later download changes are ignored.
  if (_closing) return;
  _refresh();
  // Only first setup closes itself, and only once a preferred model exists.
  if (_mode != Mode::firstSetup || !_services.models().preferred()) return;
  _closing = true;
  // The page pops only when it is on top, so a page pushed above it is never the one removed.
  if (Navigator *navigator = navigatorOf(this); navigator && navigator->current() == this) navigator->pop();
}

}  // namespace vexila
