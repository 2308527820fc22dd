/*
 * Builds the cue list card: a header with the title, count pill and tools button, a banner shown
 * while cuts exist, and the list view. The list's rows come from the model. This card only listens
 * to the session's `changed` signal to refresh the count and the banner.
 */
#include "subtitles/ui/cue_list_card.h"

#include "core/ui/icons.h"
#include "core/ui/pill.h"
#include "core/ui/theme.h"
#include "subtitles/cue_list_model.h"
#include "subtitles/editor_session.h"
#include "subtitles/ui/cue_list_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexila {

namespace {

// The cuts banner's quiet box.
class Banner : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // The banner paints a rounded box in the soft colour, with no border.
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(appColors().soft);
    painter.drawRoundedRect(rect(), 14, 14);
  }
};

}  // namespace

CueListCard::CueListCard(EditorSession &session, CueListModel *model, QWidget *parent)
    : SoftCard(QMargins(14, 14, 10, 6), parent), _session(session) {
  auto *column = static_cast<QVBoxLayout *>(layout());
  column->setSpacing(10);

  auto *header = new QHBoxLayout;
  header->setSpacing(8);
  auto *title = new QLabel(QStringLiteral(u"Phụ đề"));
  setTextRole(title, TextRole::titleMedium);
  _count = new Pill({}, &AppColors::soft);
  auto *tools = new QPushButton(QStringLiteral(u"Công cụ"));
  setButtonVariant(tools, "text");
  tools->setIcon(iconImage(QStringLiteral("magic-wand"), 18, appColors().ink));
  connect(tools, &QPushButton::clicked, this, &CueListCard::toolsRequested);
  header->addWidget(title);
  header->addWidget(_count);
  header->addStretch();
  header->addWidget(tools);
  column->addLayout(header);

  _banner = new Banner;
  auto *bannerRow = new QHBoxLayout(_banner);
  bannerRow->setContentsMargins(14, 6, 6, 6);
  _bannerText = new QLabel;
  _bannerText->setWordWrap(true);
  setTextRole(_bannerText, TextRole::bodySmall);
  auto *uncut = new QPushButton(QStringLiteral(u"Bỏ cắt"));
  setButtonVariant(uncut, "text");
  // This reapplies the current cues with an empty Cuts. It keeps every cue and drops every cut,
  // through the same `apply` as other edits.
  connect(uncut, &QPushButton::clicked, this, [this] { _session.apply(_session.cues(), Cuts{}); });
  bannerRow->addWidget(_bannerText, 1);
  bannerRow->addWidget(uncut);
  column->addWidget(_banner);

  _list = new CueListView(model);
  // Stretch 1 gives the list all the height left under the header and the banner.
  column->addWidget(_list, 1);

  connect(&session, &EditorSession::changed, this, &CueListCard::_refresh);
  // This is called once now, because `changed` only reports later changes.
  _refresh();
}

void CueListCard::_refresh() {
  _count->setText(cueCountLabel(_session.cues().size()));
  const std::optional<QString> banner = cutsBanner(_session.cuts());
  // The text is only set while a banner exists. A hidden banner keeps its old text.
  _banner->setVisible(banner.has_value());
  if (banner) _bannerText->setText(*banner);
}

}  // namespace vexila
