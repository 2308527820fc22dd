#pragma once

#include "core/json_read.h"

#include <QList>
#include <QString>

#include <optional>

namespace vexila {

// A colour as a 32-bit ARGB value: alpha in bits 24-31, then red, green, blue.
using Argb = quint32;

enum class BoxMode { none, block, perLine };
enum class CueAnimation { none, pop, fade, slide };
enum class BarPos { none, top, bottom };

// How a project's subtitles look. Every size is a ratio of the frame, so one style gives
// the same look on a small preview and on a full-size export. A value: changed only by
// making a new one (`copyWith`, or taking a preset).
struct SubtitleStyle {
  QString preset;                  // key of the preset the style was last based on
  double fontSizeRatio = 0;        // of the frame's shortest side
  std::optional<double> position;  // bottom of the block above the frame's bottom, of its height; none: automatic
  double maxWidthRatio = 0;        // of the frame width
  int weight = 400;                // 100-900
  Argb color = 0;
  Argb outline = 0;
  double outlineRatio = 0;  // of the font size; 0: no outline
  bool shadow = false;
  BoxMode box = BoxMode::none;
  Argb boxColor = 0;
  bool uppercase = false;
  bool karaoke = false;
  Argb karaokeColor = 0;
  Argb keywordColor = 0;
  CueAnimation animation = CueAnimation::none;
  bool bilingual = false;
  QString font;
  bool pinyin = false;
  BarPos bar = BarPos::none;
  Argb barColor = 0;

  // Throws JsonTypeError when a required key is missing or mistyped, or "box" names no BoxMode.
  static SubtitleStyle fromJson(const Json &object);
  Json toJson() const;

  // The fields that an edit may change; the rest only change by taking a preset.
  struct Changes {
    std::optional<CueAnimation> animation;
    std::optional<BarPos> bar;
    std::optional<Argb> barColor;
    std::optional<bool> bilingual;
    std::optional<Argb> boxColor;
    bool clearPosition = false;  // wins over `position`
    std::optional<Argb> color;
    std::optional<QString> font;
    std::optional<double> fontSizeRatio;
    std::optional<bool> karaoke;
    std::optional<Argb> karaokeColor;
    std::optional<bool> pinyin;
    std::optional<double> position;
  };
  SubtitleStyle copyWith(const Changes &changes) const;

  // Every field equal: the style sheet compares the style with every card at each step of a
  // slider, so this stays a plain comparison.
  bool operator==(const SubtitleStyle &) const = default;

  // The size of the preset this style is based on (its own size when the preset is unknown):
  // the size slider is scaled around it.
  double presetFontSize() const;
};

// The style of the hook title drawn over the start of the video.
SubtitleStyle hookStyle(const SubtitleStyle &style);

struct StylePreset {
  QString key;
  QString label;
  SubtitleStyle style;
};

// The built-in presets in the order of the style sheet's cards.
extern const QList<StylePreset> kStylePresets;
// The "bold" preset: the style of a new project and of a project file without one.
extern const SubtitleStyle kDefaultStyle;

// One family of the font catalogue.
struct SubtitleFont {
  QString family;  // set on the text and stored in the style
  QString label;   // shown in the font picker
  int minWeight;
  int maxWeight;
  bool variable;      // continuous "wght" axis
  bool pinyinGlyphs;  // the pinyin line is set in this font (else in "Montserrat")

  // The catalogue entry of `family`, or the first entry when the family is not listed.
  static const SubtitleFont &of(const QString &family);
};

// The font picker's families, in its order.
extern const QList<SubtitleFont> kSubtitleFonts;

QString boxModeName(BoxMode mode);
QString cueAnimationName(CueAnimation animation);
QString barPosName(BarPos bar);

}  // namespace vexila
