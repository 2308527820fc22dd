/*
 * Builds the row under the player as a three-column grid: the time label on the left, the play
 * button in the middle and the tool buttons on the right. Each button's click is forwarded to the
 * matching signal. The undo button is kept apart from the other tools, which go into `_needVideo`
 * so `setReady` and `setVideoFailed` can switch them as a group. `setPlaying` swaps the play
 * button's icon and tip, and `setTime` fills the label.
 */
#include "subtitles/ui/editor_controls.h"

#include "core/ui/circle_button.h"
#include "core/ui/theme.h"
#include "subtitles/ui/scrubber.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace vexila {

namespace {

// Sides passed to CircleButton for the round play button and for each tool button.
constexpr int kPlaySide = 44;
constexpr int kToolSide = 38;

}  // namespace

EditorControls::EditorControls(QWidget *parent) : QWidget(parent) {
  auto *grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(4);
  _time = new QLabel;
  _time->setTextFormat(Qt::RichText);
  setTextRole(_time, TextRole::label);
  _time->setVisible(false);
  grid->addWidget(_time, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);

  _play = new CircleButton(QStringLiteral("play"), true, kPlaySide, QStringLiteral(u"Phát"));
  connect(_play, &CircleButton::clicked, this, &EditorControls::playToggled);
  grid->addWidget(_play, 0, 1, Qt::AlignCenter);

  auto *tools = new QHBoxLayout;
  tools->setSpacing(0);
  // One entry per tool button: its icon name, its tip and the signal its click is forwarded to,
  // held as a pointer to member so the loop can connect it.
  const struct {
    const char *icon;
    QString tip;
    void (EditorControls::*signal)();
  } buttons[] = {
      {"arrow-counter-clockwise", QStringLiteral(u"Hoàn tác"), &EditorControls::undoRequested},
      {"crop", QStringLiteral(u"Khung hình"), &EditorControls::frameRequested},
      {"text-aa", QStringLiteral(u"Kiểu chữ"), &EditorControls::styleRequested},
      {"arrows-out", QStringLiteral(u"Toàn màn hình"), &EditorControls::fullscreenRequested},
  };
  for (const auto &spec : buttons) {
    auto *button = new CircleButton(QString::fromLatin1(spec.icon), false, kToolSide, spec.tip);
    connect(button, &CircleButton::clicked, this, spec.signal);
    tools->addWidget(button);
    // Undo is recognised by its signal and kept out of `_needVideo`; the other three go in, and
    // full screen is also remembered so `setVideoFailed` can leave it disabled.
    if (spec.signal == &EditorControls::undoRequested)
      _undo = button;
    else
      _needVideo.append(button);
    if (spec.signal == &EditorControls::fullscreenRequested) _fullscreen = button;
  }
  grid->addLayout(tools, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
  // Equal stretch on the two side columns keeps column 1, the play button, centred however wide
  // the time label gets.
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(2, 1);
  // Starts with the time hidden and play and the video tools disabled, and undo disabled until
  // `setCanUndo` says otherwise.
  setReady(false);
  setCanUndo(false);
}

void EditorControls::setReady(bool ready) {
  _time->setVisible(ready);
  _play->setEnabled(ready);
  for (CircleButton *button : _needVideo) button->setEnabled(ready);
}

void EditorControls::setVideoFailed() {
  setReady(false);
  // `setReady(false)` has just disabled everything; this turns frame and style back on, while full
  // screen and play stay off.
  for (CircleButton *button : _needVideo) button->setEnabled(button != _fullscreen);
}

void EditorControls::setPlaying(bool playing) {
  _play->setIconName(playing ? QStringLiteral("pause") : QStringLiteral("play"),
                     playing ? QStringLiteral(u"Dừng") : QStringLiteral(u"Phát"));
}

void EditorControls::setCanUndo(bool canUndo) { _undo->setEnabled(canUndo); }

// The label was set to rich text because `playbackTimeHtml` returns markup.
void EditorControls::setTime(qint64 positionMs, qint64 durationMs) {
  _time->setText(playbackTimeHtml(positionMs, durationMs));
}

}  // namespace vexila
