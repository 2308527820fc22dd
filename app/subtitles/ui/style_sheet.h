#pragma once

#include "subtitles/my_styles.h"

#include <QList>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QSlider;

namespace vexila {

class ColorSwatches;
class EditorSession;
class Panel;
class SaveStyleCard;
class StyleCard;
class SwitchButton;

// The look of a project's subtitles: a preset or one of the user's saved styles, then font,
// colours, size, animation, karaoke, progress bar and position. Every change is handed to
// `onChanged` at once, so the player shows it live.
class StyleSheet : public QWidget {
  Q_OBJECT

 public:
  // Colours offered, in display order.
  static const QList<Argb> kTextColors, kBoxColors, kKaraokeColors, kBarColors;
  // Slider ranges: the size relative to the preset's, and the position of the block.
  static constexpr double kMinScale = 0.7, kMaxScale = 1.5;
  static constexpr double kMinPosition = 0.04, kMaxPosition = 0.85;

  // `portrait`: the output is taller than wide (where the automatic position lies).
  StyleSheet(const SubtitleStyle &style, bool portrait, const QString &dataDir,
             std::function<void(const SubtitleStyle &)> onChanged, QWidget *parent = nullptr);

  const SubtitleStyle &style() const { return _s; }
  const QList<SavedStyle> &saved() const { return _saved; }

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  QWidget *_row(const QString &label, QWidget *control);
  QWidget *_fontChips();
  QWidget *_choiceChips(const QStringList &labels, QButtonGroup *&group, const std::function<void(int)> &chosen);
  void _set(const SubtitleStyle &style);
  void _reloadSaved();
  void _refresh();
  void _saveMine();
  void _deleteMine(const QString &name);

  SubtitleStyle _s;
  bool _portrait;
  MyStyles _myStyles;
  QList<SavedStyle> _saved;
  std::function<void(const SubtitleStyle &)> _onChanged;

  QScrollArea *_stripBand;
  QHBoxLayout *_strip;
  QList<StyleCard *> _presetCards;
  QList<StyleCard *> _savedCards;
  SaveStyleCard *_saveCard;
  QButtonGroup *_fonts;
  ColorSwatches *_textColors, *_boxColors, *_karaokeColors, *_barColors;
  QWidget *_boxRow, *_barColorRow;
  QSlider *_size, *_position;
  QPushButton *_automatic;
  QButtonGroup *_animations, *_bars;
  SwitchButton *_karaoke;
};

// Shows the style sheet over `context` for the session's project, with the saved styles of
// `dataDir`; every change goes to the session's `setStyle`.
Panel *openStyleSheet(QWidget *context, EditorSession &session, const QString &dataDir);

}  // namespace vexila
