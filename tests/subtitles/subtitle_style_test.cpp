/*
 * Checks the JSON form of SubtitleStyle and its helpers. toJson and fromJson round-trip, keys come
 * out in a fixed order with integers and floats kept apart, and objects missing the optional keys
 * read with defaults. fromJson tolerates unknown values for some keys but throws JsonTypeError for
 * wrong types on the required ones. copyWith, presetFontSize, hookStyle and the preset and font
 * catalogues are checked against fixed values.
 */
#include "subtitles/subtitle_style.h"

#include <gtest/gtest.h>

using namespace vexila;

namespace {

Json parse(const char *text) { return Json::parse(text); }

// A style object written before the optional keys existed.
Json olderStyleJson() {
  // Holds only the first twelve keys, with colours written as unsigned integers.
  return parse(R"({"preset":"boxed","fontSizeRatio":0.052,"position":null,"maxWidthRatio":0.86,
    "weight":700,"color":4294967295,"outline":4278190080,"outlineRatio":0.0,"shadow":false,
    "box":"block","boxColor":3003121664,"uppercase":false})");
}

}  // namespace

TEST(SubtitleStyle, JsonRoundTripKeepsTheStyleWithAndWithoutPosition) {
  // Changing many fields at once means a key dropped by either direction of the round trip fails
  // the comparison. The last check confirms that == notices the difference at all.
  const SubtitleStyle positioned = kDefaultStyle.copyWith({.animation = CueAnimation::slide,
                                                           .bar = BarPos::top,
                                                           .barColor = 0x80112233,
                                                           .bilingual = true,
                                                           .color = 0xFF00FF00,
                                                           .font = "Lexend",
                                                           .karaoke = true,
                                                           .pinyin = true,
                                                           .position = 0.31});
  for (const SubtitleStyle &style : {kDefaultStyle, positioned}) {
    const SubtitleStyle read = SubtitleStyle::fromJson(Json::parse(style.toJson().dump()));
    EXPECT_TRUE(read == style) << style.toJson().dump();
  }
  EXPECT_FALSE(kDefaultStyle == positioned);
}

TEST(SubtitleStyle, WritesTheKeysInOrderWithTheirJsonTypes) {
  // Uses the highlight preset (index 4) with a position, so every key has a non-null value.
  const Json json = kStylePresets[4].style.copyWith({.position = 0.2}).toJson();
  std::vector<std::string> keys;
  // items() is walked in stored order, so this fixes the key order toJson writes.
  for (const auto &item : json.items()) keys.push_back(item.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{
                "preset",       "fontSizeRatio", "position",  "maxWidthRatio", "weight",    "color",   "outline",
                "outlineRatio", "shadow",        "box",       "boxColor",      "uppercase", "karaoke", "karaokeColor",
                "keywordColor", "animation",     "bilingual", "font",          "pinyin",    "bar",     "barColor"}));
  // box is written as its mode's name and boxColor as an unsigned integer. outlineRatio stays a
  // float and weight an integer, and a missing position is written as null.
  EXPECT_EQ(json["box"], "perLine");
  EXPECT_EQ(json["boxColor"].get<std::uint64_t>(), 0xFFDDF59Au);
  EXPECT_TRUE(json["outlineRatio"].is_number_float());
  EXPECT_TRUE(json["weight"].is_number_integer());
  EXPECT_TRUE(kDefaultStyle.toJson()["position"].is_null());
}

TEST(SubtitleStyle, MissingOptionalKeysReadWithTheirDefaults) {
  // Every key missing from the older object takes its default, and the result equals the boxed
  // preset (index 2) exactly.
  const SubtitleStyle style = SubtitleStyle::fromJson(olderStyleJson());
  EXPECT_FALSE(style.karaoke);
  EXPECT_EQ(style.karaokeColor, 0xFFFFE14Du);
  EXPECT_EQ(style.keywordColor, 0xFFB6F36Bu);
  EXPECT_EQ(style.animation, CueAnimation::none);
  EXPECT_FALSE(style.bilingual);
  EXPECT_EQ(style.font, "BeVietnamPro");
  EXPECT_FALSE(style.pinyin);
  EXPECT_EQ(style.bar, BarPos::none);
  EXPECT_EQ(style.barColor, 0xFFDDF59Au);
  EXPECT_FALSE(style.position.has_value());
  EXPECT_EQ(style.boxColor, 0xB3000000u);
  EXPECT_TRUE(style == kStylePresets[2].style);
}

TEST(SubtitleStyle, ReadsLenientlyWhereAllowedAndFailsOnBrokenRequiredKeys) {
  struct Case {
    const char *key;
    Json value;
    bool fails;
  };
  // Lenient keys: unknown animation or bar values and an unknown font name read without error, and
  // an integer fontSizeRatio is accepted. Strict keys throw on a wrong type, including null for
  // box or preset and 700.0 for the integer weight.
  const std::vector<Case> cases{
      {"animation", "wobble", false}, {"animation", 3, false}, {"bar", "middle", false},  {"fontSizeRatio", 1, false},
      {"font", "Comic", false},       {"box", "circle", true}, {"box", nullptr, true},    {"weight", 700.0, true},
      {"color", "white", true},       {"shadow", 1, true},     {"preset", nullptr, true}, {"karaoke", "yes", true},
  };
  for (const Case &c : cases) {
    Json json = olderStyleJson();
    json[c.key] = c.value;
    if (c.fails) {
      EXPECT_THROW(SubtitleStyle::fromJson(json), JsonTypeError) << c.key << "=" << c.value.dump();
    } else {
      EXPECT_NO_THROW(SubtitleStyle::fromJson(json)) << c.key << "=" << c.value.dump();
    }
  }
  Json json = olderStyleJson();
  json["fontSizeRatio"] = 1;
  json["animation"] = "wobble";
  json["font"] = "Comic";
  // The unknown animation falls back to none. The unknown font name is kept as written, and
  // SubtitleFont::of resolves it to BeVietnamPro.
  const SubtitleStyle style = SubtitleStyle::fromJson(json);
  EXPECT_DOUBLE_EQ(style.fontSizeRatio, 1.0);
  EXPECT_EQ(style.animation, CueAnimation::none);
  EXPECT_EQ(style.font, "Comic");
  EXPECT_EQ(SubtitleFont::of(style.font).family, "BeVietnamPro");
  // A JSON array instead of an object also throws.
  EXPECT_THROW(SubtitleStyle::fromJson(parse("[]")), JsonTypeError);
}

TEST(SubtitleStyle, CopyWithChangesOnlyWhatIsGiven) {
  const SubtitleStyle moved = kDefaultStyle.copyWith({.position = 0.3});
  EXPECT_EQ(moved.position, 0.3);
  // clearPosition wins over a position given in the same call.
  EXPECT_FALSE(kDefaultStyle.copyWith({.clearPosition = true, .position = 0.3}).position.has_value());
  EXPECT_FALSE(moved.copyWith({.clearPosition = true}).position.has_value());
  // An empty change list gives an equal style. Changing only the colour keeps the preset key and
  // the preset's other fields, such as uppercase.
  EXPECT_TRUE(kDefaultStyle.copyWith({}) == kDefaultStyle);
  const SubtitleStyle recoloured = kStylePresets[3].style.copyWith({.color = 0xFF123456});
  EXPECT_EQ(recoloured.color, 0xFF123456u);
  EXPECT_EQ(recoloured.preset, "outline");
  EXPECT_TRUE(recoloured.uppercase);
}

TEST(SubtitleStyle, PresetFontSizeFollowsThePresetKey) {
  // presetFontSize returns the preset's own ratio (0.06 for bold) whatever fontSizeRatio says. For
  // a key with no preset it falls back to the style's fontSizeRatio.
  EXPECT_DOUBLE_EQ(kDefaultStyle.copyWith({.fontSizeRatio = 0.1}).presetFontSize(), 0.06);
  SubtitleStyle custom = kDefaultStyle.copyWith({.fontSizeRatio = 0.09});
  custom.preset = "mine";
  EXPECT_DOUBLE_EQ(custom.presetFontSize(), 0.09);
}

TEST(SubtitleStyle, HookStyleIsLargerHigherAndWithoutKaraoke) {
  const SubtitleStyle hook = hookStyle(kDefaultStyle.copyWith({.karaoke = true}));
  // hookStyle scales the font by 1.3 (0.06 → 0.078), sets position 0.72 and turns karaoke off.
  EXPECT_NEAR(hook.fontSizeRatio, 0.078, 1e-12);
  EXPECT_EQ(hook.position, 0.72);
  EXPECT_FALSE(hook.karaoke);
}

TEST(SubtitleStyle, PresetsAndFontCatalogue) {
  QStringList keys;
  // Every preset's style carries its own key and leaves position unset.
  for (const StylePreset &preset : kStylePresets) {
    keys << preset.key;
    EXPECT_EQ(preset.style.preset, preset.key);
    EXPECT_FALSE(preset.style.position.has_value());
  }
  EXPECT_EQ(keys, QStringList({"minimal", "bold", "boxed", "outline", "highlight"}));
  EXPECT_EQ(kStylePresets[0].label, QString::fromUtf8("Tối giản"));
  EXPECT_EQ(kDefaultStyle.preset, "bold");
  EXPECT_EQ(kDefaultStyle.weight, 800);
  EXPECT_DOUBLE_EQ(kDefaultStyle.outlineRatio, 0.14);

  QStringList families;
  for (const SubtitleFont &font : kSubtitleFonts) families << font.family;
  EXPECT_EQ(families, QStringList({"BeVietnamPro", "Montserrat", "Lexend", "Anton", "Baloo2", "PlayfairDisplay",
                                   "DancingScript"}));
  // An unknown family name resolves to the Be Vietnam entry.
  EXPECT_EQ(SubtitleFont::of("Anton").maxWeight, 400);
  EXPECT_TRUE(SubtitleFont::of("Anton").pinyinGlyphs);
  EXPECT_EQ(SubtitleFont::of("Nope").label, "Be Vietnam");
}
