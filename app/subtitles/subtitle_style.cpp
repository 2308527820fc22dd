/*
 * Maps the style's enums to and from their JSON names through small pair tables, builds the
 * built-in presets and the font catalogue, and reads and writes a SubtitleStyle as a JSON object.
 * fromJson holds each ratio and the weight to a drawable range and falls back to defaults for
 * optional keys, while toJson writes every field. The presets share one builder that fixes what
 * they have in common. copyWith and hookStyle derive new styles from an existing one without
 * changing it.
 */
#include "subtitles/subtitle_style.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vexila {

namespace {

// Each table pairs every enumerator with the name it is stored under in JSON; its first entry also
// serves as nameOf's fallback.
template <typename Enum, std::size_t N>
using NameTable = std::array<std::pair<Enum, const char *>, N>;

constexpr NameTable<BoxMode, 3> kBoxModeNames{
    {{BoxMode::none, "none"}, {BoxMode::block, "block"}, {BoxMode::perLine, "perLine"}}};
constexpr NameTable<CueAnimation, 4> kAnimationNames{{{CueAnimation::none, "none"},
                                                      {CueAnimation::pop, "pop"},
                                                      {CueAnimation::fade, "fade"},
                                                      {CueAnimation::slide, "slide"}}};
constexpr NameTable<BarPos, 3> kBarNames{{{BarPos::none, "none"}, {BarPos::top, "top"}, {BarPos::bottom, "bottom"}}};

template <typename Enum, std::size_t N>
const char *nameOf(const NameTable<Enum, N> &table, Enum value) {
  for (const auto &[entry, name] : table)
    if (entry == value) return name;
  // An enumerator missing from the table is written as the first entry's name, which is "none" in
  // all three tables.
  return table.front().second;
}

template <typename Enum, std::size_t N>
std::optional<Enum> valueNamed(const NameTable<Enum, N> &table, const Json *value) {
  // A missing key or a non-string value reads as no value, so optional keys such as "animation"
  // fall back instead of throwing; names match exactly, case included.
  if (!value || !value->is_string()) return std::nullopt;
  for (const auto &[entry, name] : table)
    if (value->get_ref<const std::string &>() == name) return entry;
  return std::nullopt;
}

// Null when the key is absent, which valueNamed treats like a missing value.
const Json *find(const Json &object, const char *key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// A colour integer keeps its low 32 bits, the four ARGB bytes.
Argb colourValue(qint64 value) { return Argb(quint64(value) & 0xFFFFFFFFu); }

// Through colourValue, a stored 0x1FFFFFFFF reads as 0xFFFFFFFF, and -1 also becomes 0xFFFFFFFF
// because its low 32 bits are all ones.
Argb requireColour(const Json &object, const char *key) { return colourValue(requireInt(object, key)); }

Argb optionalColour(const Json &object, const char *key, Argb fallback) {
  const auto value = optionalInt(object, key);
  return value ? colourValue(*value) : fallback;
}

constexpr Argb kKaraokeYellow = 0xFFFFE14D;
constexpr Argb kKeywordGreen = 0xFFB6F36B;
constexpr Argb kBarLime = 0xFFDDF59A;
const char *const kDefaultFont = "BeVietnamPro";

// The fields in which the presets differ; preset() sets the rest the same for each of them.
struct PresetLook {
  double fontSizeRatio;
  int weight;
  Argb color;
  double outlineRatio;
  bool shadow;
  BoxMode box;
  Argb boxColor;
  bool uppercase;
  Argb karaokeColor;
  Argb keywordColor;
};

// Every preset gets maxWidthRatio 0.86, a black outline colour, the default font and the lime bar;
// karaoke, animation, position, pinyin, bilingual and bar keep the struct defaults.
StylePreset preset(const char *key, const char *label, const PresetLook &look) {
  SubtitleStyle style;
  style.preset = QString::fromUtf8(key);
  style.fontSizeRatio = look.fontSizeRatio;
  style.maxWidthRatio = 0.86;
  style.weight = look.weight;
  style.color = look.color;
  style.outline = 0xFF000000;
  style.outlineRatio = look.outlineRatio;
  style.shadow = look.shadow;
  style.box = look.box;
  style.boxColor = look.boxColor;
  style.uppercase = look.uppercase;
  style.karaokeColor = look.karaokeColor;
  style.keywordColor = look.keywordColor;
  style.font = QString::fromUtf8(kDefaultFont);
  style.barColor = kBarLime;
  return {style.preset, QString::fromUtf8(label), style};
}

}  // namespace

// The order matters: kDefaultStyle takes index 1, and presetFontSize returns the first entry whose
// key matches.
const QList<StylePreset> kStylePresets{
    preset("minimal", "Tối giản",
           {0.05, 600, 0xFFFFFFFF, 0.0, true, BoxMode::none, 0xFF000000, false, kKaraokeYellow, kKeywordGreen}),
    preset("bold", "Đậm",
           {0.06, 800, 0xFFFFFFFF, 0.14, false, BoxMode::none, 0xFF000000, false, kKaraokeYellow, kKeywordGreen}),
    preset("boxed", "Hộp nền",
           {0.052, 700, 0xFFFFFFFF, 0.0, false, BoxMode::block, 0xB3000000, false, kKaraokeYellow, kKeywordGreen}),
    preset("outline", "Viền màu",
           {0.062, 800, 0xFFFFE14D, 0.2, false, BoxMode::none, 0xFF000000, true, 0xFFFFFFFF, kKeywordGreen}),
    preset("highlight", "Nổi bật",
           {0.056, 800, 0xFF18181F, 0.0, false, BoxMode::perLine, 0xFFDDF59A, false, 0xFFE5484D, 0xFFD6336C}),
};

// kStylePresets is defined above in this same file, so it is already initialised when this copy is
// taken.
const SubtitleStyle kDefaultStyle = kStylePresets[1].style;

const QList<SubtitleFont> kSubtitleFonts{
    {"BeVietnamPro", "Be Vietnam", 400, 800, false, false},
    {"Montserrat", "Montserrat", 100, 900, true, true},
    {"Lexend", "Lexend", 100, 900, true, false},
    {"Anton", "Anton", 400, 400, false, true},
    {"Baloo2", "Baloo", 400, 800, true, true},
    {"PlayfairDisplay", "Playfair", 400, 900, true, false},
    {"DancingScript", "Dancing", 400, 700, true, false},
};

const SubtitleFont &SubtitleFont::of(const QString &family) {
  for (const SubtitleFont &font : kSubtitleFonts)
    if (font.family == family) return font;
  // An unknown family gets the first entry, whose family equals kDefaultFont.
  return kSubtitleFonts.front();
}

QString boxModeName(BoxMode mode) { return QString::fromUtf8(nameOf(kBoxModeNames, mode)); }
QString cueAnimationName(CueAnimation animation) { return QString::fromUtf8(nameOf(kAnimationNames, animation)); }
QString barPosName(BarPos bar) { return QString::fromUtf8(nameOf(kBarNames, bar)); }

namespace {

// A ratio read from a file, held to the range in which a style can be drawn at all.
double ratioIn(const Json &object, const char *key, double low, double high) {
  // A value out of range is clamped, not rejected: a fontSizeRatio of 2.0 reads as 1.0.
  return std::clamp(requireDouble(object, key), low, high);
}

}  // namespace

SubtitleStyle SubtitleStyle::fromJson(const Json &object) {
  requireObject(object, "style");
  SubtitleStyle style;
  style.preset = requireString(object, "preset");
  style.fontSizeRatio = ratioIn(object, "fontSizeRatio", 0.005, 1.0);
  // Position is optional; when present it is clamped to 0…1, so 1.4 becomes 1.0.
  if (const auto position = optionalDouble(object, "position")) style.position = std::clamp(*position, 0.0, 1.0);
  style.maxWidthRatio = ratioIn(object, "maxWidthRatio", 0.05, 1.0);
  // Clamped while still 64-bit, so a stored 5000 becomes 900 before the narrowing to int.
  style.weight = int(std::clamp<qint64>(requireInt(object, "weight"), 100, 900));
  style.color = requireColour(object, "color");
  style.outline = requireColour(object, "outline");
  style.outlineRatio = ratioIn(object, "outlineRatio", 0.0, 0.5);
  style.shadow = requireBool(object, "shadow");
  // This call raises the error for a missing or non-string key; the next lines then reject a
  // string that names no mode, such as "boxed".
  requireString(object, "box");
  const auto box = valueNamed(kBoxModeNames, find(object, "box"));
  if (!box) throw JsonTypeError("box: names no box mode");
  style.box = *box;
  style.boxColor = requireColour(object, "boxColor");
  style.uppercase = requireBool(object, "uppercase");
  style.karaoke = optionalBool(object, "karaoke").value_or(false);
  style.karaokeColor = optionalColour(object, "karaokeColor", kKaraokeYellow);
  style.keywordColor = optionalColour(object, "keywordColor", kKeywordGreen);
  // Unlike "box", an unknown or missing animation or bar name reads as none instead of throwing.
  style.animation = valueNamed(kAnimationNames, find(object, "animation")).value_or(CueAnimation::none);
  style.bilingual = optionalBool(object, "bilingual").value_or(false);
  style.font = optionalString(object, "font").value_or(QString::fromUtf8(kDefaultFont));
  style.pinyin = optionalBool(object, "pinyin").value_or(false);
  style.bar = valueNamed(kBarNames, find(object, "bar")).value_or(BarPos::none);
  style.barColor = optionalColour(object, "barColor", kBarLime);
  return style;
}

Json SubtitleStyle::toJson() const {
  Json json = Json::object();
  json["preset"] = preset.toStdString();
  json["fontSizeRatio"] = fontSizeRatio;
  // An automatic position is written as an explicit null rather than left out.
  json["position"] = position ? Json(*position) : Json(nullptr);
  json["maxWidthRatio"] = maxWidthRatio;
  json["weight"] = weight;
  json["color"] = color;
  json["outline"] = outline;
  json["outlineRatio"] = outlineRatio;
  json["shadow"] = shadow;
  // The enums are written as the same table names that valueNamed reads.
  json["box"] = nameOf(kBoxModeNames, box);
  json["boxColor"] = boxColor;
  json["uppercase"] = uppercase;
  json["karaoke"] = karaoke;
  json["karaokeColor"] = karaokeColor;
  json["keywordColor"] = keywordColor;
  json["animation"] = nameOf(kAnimationNames, animation);
  json["bilingual"] = bilingual;
  json["font"] = font.toStdString();
  json["pinyin"] = pinyin;
  json["bar"] = nameOf(kBarNames, bar);
  json["barColor"] = barColor;
  return json;
}

// Only the fields in Changes can differ; preset, box, weight and the rest are copied unchanged.
// clearPosition is applied after position, so it wins when both are set.
SubtitleStyle SubtitleStyle::copyWith(const Changes &changes) const {
  SubtitleStyle style = *this;
  if (changes.animation) style.animation = *changes.animation;
  if (changes.bar) style.bar = *changes.bar;
  if (changes.barColor) style.barColor = *changes.barColor;
  if (changes.bilingual) style.bilingual = *changes.bilingual;
  if (changes.boxColor) style.boxColor = *changes.boxColor;
  if (changes.color) style.color = *changes.color;
  if (changes.font) style.font = *changes.font;
  if (changes.fontSizeRatio) style.fontSizeRatio = *changes.fontSizeRatio;
  if (changes.karaoke) style.karaoke = *changes.karaoke;
  if (changes.karaokeColor) style.karaokeColor = *changes.karaokeColor;
  if (changes.pinyin) style.pinyin = *changes.pinyin;
  if (changes.position) style.position = *changes.position;
  if (changes.clearPosition) style.position.reset();
  return style;
}

// For a style with preset "boxed" and size 0.07 this returns 0.052, the preset's own ratio.
double SubtitleStyle::presetFontSize() const {
  for (const StylePreset &entry : kStylePresets)
    if (entry.key == preset) return entry.style.fontSizeRatio;
  return fontSizeRatio;
}

SubtitleStyle hookStyle(const SubtitleStyle &style) {
  // For the bold preset's 0.06 the hook is drawn at 0.078, without karaoke, with its bottom at
  // 0.72 of the frame's height above the bottom.
  return style.copyWith({.fontSizeRatio = style.fontSizeRatio * 1.3, .karaoke = false, .position = 0.72});
}

}  // namespace vexila
