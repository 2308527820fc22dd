/*
 * Builds the frame sheet: a header whose "Xong" button closes the overlay, a row of checkable
 * frame chips taken from framesFor, a row of fill chips shown only while the project is reframed,
 * and a word-wrapped footer. Clicking a chip only calls the session's setter. The chips are
 * checked again from the project in _refresh, which runs once at construction and again on every
 * EditorSession::changed. So the checked chips, the fill row's visibility and the footer follow
 * the session rather than the clicks.
 */
#include "subtitles/ui/frame_sheet.h"

#include "core/ui/overlay.h"
#include "core/ui/theme.h"
#include "subtitles/editor_session.h"
#include "subtitles/reframe.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexila {

namespace {

// The order of the fill chips; each fill's int value is also its button id in _fills, which
// _refresh uses to find the chip to check.
constexpr FrameFill kFills[] = {FrameFill::blur, FrameFill::black, FrameFill::crop};

// Only checkable here; only one chip per row stays checked because each is added to a
// QButtonGroup, which is exclusive by default.
QPushButton *chip(const QString &label) {
  auto *button = new QPushButton(label);
  setButtonVariant(button, "chip");
  button->setCheckable(true);
  return button;
}

}  // namespace

FrameSheet::FrameSheet(EditorSession &session, QWidget *parent)
    : QWidget(parent),
      _session(session),
      _frames(new QButtonGroup(this)),
      _fills(new QButtonGroup(this)),
      _fillRow(new QWidget),
      _footer(new QLabel) {
  setAccessibleName(QStringLiteral(u"Khung hình"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(14);

  auto *header = new QHBoxLayout;
  auto *title = new QLabel(QStringLiteral(u"Khung hình"));
  setTextRole(title, TextRole::titleLarge);
  auto *done = new QPushButton(QStringLiteral(u"Xong"));
  setButtonVariant(done, "text");
  connect(done, &QPushButton::clicked, this, [this] { closeOverlay(this, true); });
  header->addWidget(title);
  header->addStretch();
  header->addWidget(done);
  column->addLayout(header);

  const Project &project = session.project();
  auto *frameRow = new QHBoxLayout;
  frameRow->setSpacing(8);
  // The option's key is kept as the button's "frame" property so that _refresh can match it
  // against the project, and is captured by value for the click handler.
  for (const FrameOption &option : framesFor(project.width, project.height)) {
    QPushButton *button = chip(option.label);
    button->setProperty("frame", option.key);
    _frames->addButton(button);
    frameRow->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, key = option.key] { _session.setFrame(key); });
  }
  frameRow->addStretch();
  column->addLayout(frameRow);

  auto *fillColumn = new QVBoxLayout(_fillRow);
  fillColumn->setContentsMargins(0, 0, 0, 0);
  fillColumn->setSpacing(10);
  auto *heading = new QLabel(QStringLiteral(u"Phần trống"));
  setTextRole(heading, TextRole::titleMedium);
  fillColumn->addWidget(heading);
  auto *fills = new QHBoxLayout;
  fills->setSpacing(8);
  for (const FrameFill fill : kFills) {
    QPushButton *button = chip(fillLabel(fill));
    _fills->addButton(button, int(fill));
    fills->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, fill] { _session.setFill(fill); });
  }
  fills->addStretch();
  fillColumn->addLayout(fills);
  column->addWidget(_fillRow);

  _footer->setWordWrap(true);
  setTextRole(_footer, TextRole::bodySmall);
  column->addWidget(_footer);
  column->addStretch();

  // Connected before the first _refresh, so the sheet shows the project's current state and
  // follows every later change.
  connect(&session, &EditorSession::changed, this, &FrameSheet::_refresh);
  _refresh();
}

void FrameSheet::_refresh() {
  const Project &project = _session.project();
  // An unreframed project checks the chip keyed "source" whatever project.frame holds; if
  // framesFor offered no such chip, none is checked.
  const QString selected = project.reframed() ? project.frame : QStringLiteral("source");
  for (QAbstractButton *button : _frames->buttons()) button->setChecked(button->property("frame") == selected);
  // The id passed to addButton is int(fill), so this finds the chip of the project's fill.
  _fills->button(int(project.fill))->setChecked(true);
  // The fill choice only matters while reframed, so the whole row, heading included, hides
  // otherwise.
  _fillRow->setVisible(project.reframed());
  _footer->setText(frameFooter(project.width, project.height, project.frame));
}

}  // namespace vexila
