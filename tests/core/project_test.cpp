/*
 * Tests the Project model. It covers the JSON file form with its fixed key order, defaults for
 * missing keys and refusals of wrong types. It also covers holding out-of-range numbers to what a
 * project allows, dates with zones, titles, and Segment::copyWith. Saving is tested too: a failed
 * save keeps the old file, and overlapping saves end with the last state.
 */
#include "core/project.h"

#include "core/json_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <system_error>

using namespace vexila;

namespace {

// Reads an ISO date-time as a Timestamp, for fixed creation times.
Timestamp at(const char *iso) { return parseIsoDateTime(iso); }

// A project with every optional field set, so each written key can be checked and read back.
Project fullProject(const QString &dir) {
  Project project("1714550000123", dir, at("2024-05-01T10:20:30.123456"), "zh");
  project.youtubeId = "dQw4w9WgXcQ";
  project.width = 1080;
  project.height = 1920;
  project.durationMs = 61234;
  // The three cues cover each form of keywords and translation: both set, an empty translation
  // with no keywords, and no translation at all. The file writes each form differently.
  project.segments = {
      {0, 1500, QString::fromUtf8("Xin chào các bạn"), {"chào", "bạn"}, "Hello friends"},
      {1500, 3000, QString::fromUtf8("你好"), {}, ""},
      {3000, 4200, "plain", {}, std::nullopt},
  };
  project.words = {{0, 400, "Xin"}, {400, 900, QString::fromUtf8("chào")}};
  project.model = "ggml-small-q5_1.bin";
  project.exportPath = dir + "/subtitled.mp4";
  // A preset's style with two fields changed, so the style written differs from the preset and the
  // default.
  project.style = kStylePresets[4].style.copyWith({.animation = CueAnimation::pop, .position = 0.25});
  project.hook = "Hook!";
  project.hookMs = 4500;
  project.detectedLanguage = "zh";
  project.translationEngine = "whisper";
  project.name = "My video";
  project.cuts = {{1000, 2500}, {5000, 5200}};
  project.frame = "9:16";
  project.fill = FrameFill::crop;
  project.pinyinFixes = {{QString::fromUtf8("你好"), QString::fromUtf8("nǐ hǎo")}};
  return project;
}

// Compares field by field so a failure names the field; style is compared with == inside
// EXPECT_TRUE.
void expectSameProject(const Project &a, const Project &b) {
  EXPECT_EQ(a.id, b.id);
  EXPECT_EQ(a.dir, b.dir);
  EXPECT_EQ(a.createdAt, b.createdAt);
  EXPECT_EQ(a.language, b.language);
  EXPECT_EQ(a.youtubeId, b.youtubeId);
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.durationMs, b.durationMs);
  EXPECT_EQ(a.segments, b.segments);
  EXPECT_EQ(a.words, b.words);
  EXPECT_EQ(a.model, b.model);
  EXPECT_EQ(a.exportPath, b.exportPath);
  EXPECT_TRUE(a.style == b.style);
  EXPECT_EQ(a.hook, b.hook);
  EXPECT_EQ(a.hookMs, b.hookMs);
  EXPECT_EQ(a.detectedLanguage, b.detectedLanguage);
  EXPECT_EQ(a.translationEngine, b.translationEngine);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.cuts, b.cuts);
  EXPECT_EQ(a.frame, b.frame);
  EXPECT_EQ(a.fill, b.fill);
  EXPECT_EQ(a.pinyinFixes, b.pinyinFixes);
}

// Keys in the order json.items() gives them; the tests expect the order they were written in.
std::vector<std::string> keysOf(const Json &json) {
  std::vector<std::string> keys;
  for (const auto &item : json.items()) keys.push_back(item.key());
  return keys;
}

// Only the required keys; fromJson accepts this and fills everything else with defaults.
Json minimalFile() {
  return Json::parse(R"({"id":"1","createdAt":"2024-05-01T10:20:30.000","width":0,"height":0,"durationMs":0,
                         "segments":[]})");
}

// Gives empty bytes when the file cannot be opened.
QByteArray readAll(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(Project, EveryFieldRoundTripsThroughTheFileInTheTablesKeyOrder) {
  const Project project = fullProject("/p/1714550000123");
  // Parses the encoded bytes, so the round trip covers the text written to disk and not only
  // toJson.
  const Json json = Json::parse(project.encode().toStdString());
  EXPECT_EQ(keysOf(json),
            (std::vector<std::string>{
                "version", "youtubeId",  "id",    "createdAt", "width",    "height",           "durationMs",
                "model",   "exportPath", "style", "hook",      "language", "detectedLanguage", "hookMs",
                "name",    "trEngine",   "frame", "fill",      "pyFix",    "segments",         "words",
                "cuts"}));
  // A cue leaves out kw when it has no keywords and tr when there is no translation, but it keeps
  // an empty tr.
  EXPECT_EQ(keysOf(json["segments"][0]), (std::vector<std::string>{"startMs", "endMs", "text", "kw", "tr"}));
  EXPECT_EQ(keysOf(json["segments"][1]), (std::vector<std::string>{"startMs", "endMs", "text", "tr"}));
  EXPECT_EQ(json["segments"][1]["tr"], "");
  EXPECT_EQ(keysOf(json["segments"][2]), (std::vector<std::string>{"startMs", "endMs", "text"}));
  EXPECT_EQ(keysOf(json["words"][0]), (std::vector<std::string>{"s", "e", "t"}));
  EXPECT_EQ(json["cuts"], Json::parse("[[1000,2500],[5000,5200]]"));
  // The six sub-second digits survive the round trip.
  EXPECT_EQ(json["createdAt"], "2024-05-01T10:20:30.123456");
  EXPECT_EQ(json["fill"], "crop");
  expectSameProject(Project::fromJson(project.dir, json), project);
}

// The top level is indented by one space and nested objects by two. Whole seconds are still
// written with .000.
TEST(Project, FileIsIndentedByOneSpace) {
  Project project("1", "/p/1", at("2024-05-01T10:20:30"), "vi");
  const QByteArray text = project.encode();
  EXPECT_TRUE(text.startsWith("{\n \"version\": 1,\n \"id\": \"1\",\n \"createdAt\": \"2024-05-01T10:20:30.000\","))
      << text.toStdString();
  EXPECT_TRUE(text.contains("\n  \"preset\": \"bold\",")) << text.toStdString();
}

// Unset model, exportPath, hook and detectedLanguage are written as null, and words as an empty
// array. youtubeId, name, trEngine, frame, fill, pyFix and cuts are left out. Read back, frame is
// source and fill is blur.
TEST(Project, UnsetOptionalValuesAreWrittenAsNullOrLeftOut) {
  Project project("1", "/p/1", at("2024-05-01T10:20:30"), "vi");
  const Json json = project.toJson();
  EXPECT_EQ(keysOf(json), (std::vector<std::string>{"version", "id", "createdAt", "width", "height", "durationMs",
                                                    "model", "exportPath", "style", "hook", "language",
                                                    "detectedLanguage", "hookMs", "segments", "words"}));
  for (const char *key : {"model", "exportPath", "hook", "detectedLanguage"}) EXPECT_TRUE(json[key].is_null()) << key;
  EXPECT_EQ(json["words"], Json::array());
  const Project read = Project::fromJson("/p/1", json);
  EXPECT_EQ(read.frame, "source");
  EXPECT_EQ(read.fill, FrameFill::blur);
}

// An unknown key and a different version number do not fail the read.
TEST(Project, ReadingTakesDefaultsForMissingOptionalKeys) {
  Json json = minimalFile();
  json["version"] = 7;
  json["unknown"] = {1, 2};
  const Project project = Project::fromJson("/p/1", json);
  EXPECT_EQ(project.language, "vi");
  EXPECT_EQ(project.hookMs, 3000);
  EXPECT_TRUE(project.style == kDefaultStyle);
  EXPECT_TRUE(project.words.isEmpty());
  EXPECT_TRUE(project.cuts.isEmpty());
  EXPECT_TRUE(project.pinyinFixes.isEmpty());
  EXPECT_FALSE(project.name.has_value());
  EXPECT_EQ(project.dir, "/p/1");

  // Null in place of an optional value is read as missing, so language still comes back as vi.
  json["style"] = nullptr;
  json["language"] = nullptr;
  json["hookMs"] = nullptr;
  EXPECT_EQ(Project::fromJson("/p/1", json).language, "vi");
}

// Unknown values fall back on their own: frame 2:3 or any non-string reads as source, and fill
// stretch or a number reads as blur. Known values such as 4:5, 16:9, black and crop are kept.
TEST(Project, FrameAndFillReadOnlyKnownValues) {
  struct Case {
    Json frame;
    Json fill;
    const char *expectedFrame;
    FrameFill expectedFill;
  };
  const std::vector<Case> cases{
      {"2:3", "black", "source", FrameFill::black},  {"source", "crop", "source", FrameFill::crop},
      {nullptr, nullptr, "source", FrameFill::blur}, {"4:5", "stretch", "4:5", FrameFill::blur},
      {"16:9", "black", "16:9", FrameFill::black},   {12, 3, "source", FrameFill::blur},
  };
  for (const Case &c : cases) {
    Json json = minimalFile();
    json["frame"] = c.frame;
    json["fill"] = c.fill;
    const Project project = Project::fromJson("/p/1", json);
    EXPECT_EQ(project.frame, c.expectedFrame) << c.frame.dump();
    EXPECT_EQ(project.fill, c.expectedFill) << c.fill.dump();
  }
}

// Each case breaks one key of a file that is otherwise valid, with one cue and one word. A missing
// required key or a value of the wrong JSON type throws JsonTypeError. That includes 1.5 or a
// quoted number for an integer, and a one-element cut.
TEST(Project, MissingOrMistypedRequiredValuesFailTheRead) {
  struct Case {
    const char *pointer;
    Json value;  // null json pointer value removes the key
    bool remove;
  };
  const std::vector<Case> typeErrors{
      {"/id", nullptr, true},
      {"/id", 5, false},
      {"/width", "1", false},
      {"/durationMs", 1.5, false},
      {"/segments", nullptr, true},
      {"/segments", Json::object(), false},
      {"/segments/0/text", nullptr, true},
      {"/segments/0/kw", "a", false},
      {"/segments/0/tr", 1, false},
      {"/words", Json::object(), false},
      {"/words/0/s", nullptr, true},
      {"/cuts", Json::parse("[[1]]"), false},
      {"/cuts", Json::parse("[[1, \"2\"]]"), false},
      {"/name", 3, false},
      {"/style", Json::object(), false},
      {"/pyFix", Json::parse(R"({"a":1})"), false},
      {"/hookMs", "3000", false},
  };
  for (const Case &c : typeErrors) {
    Json json = minimalFile();
    json["segments"] = Json::parse(R"([{"startMs":0,"endMs":1,"text":"a"}])");
    json["words"] = Json::parse(R"([{"s":0,"e":1,"t":"a"}])");
    const Json::json_pointer pointer(c.pointer);
    if (c.remove) {
      // Drops the last part of the path from its parent; /segments/0/text removes text from the
      // first cue.
      json[pointer.parent_pointer()].erase(pointer.back());
    } else {
      json[pointer] = c.value;
    }
    EXPECT_THROW(Project::fromJson("/p/1", json), JsonTypeError) << c.pointer << " " << c.value.dump();
  }
  // A date that cannot be read is a format error, not a type error; a top-level array is a type
  // error.
  Json json = minimalFile();
  json["createdAt"] = "yesterday";
  EXPECT_THROW(Project::fromJson("/p/1", json), JsonFormatError);
  EXPECT_THROW(Project::fromJson("/p/1", Json::array()), JsonTypeError);
}

// Out-of-range numbers are held to a range, not refused. Times are kept to 0 through
// kLongestMediaMs, and width to at most 8192. Negative sizes and hookMs become 0. Each style ratio
// and the weight have their own bounds. A cut whose end comes before its start gets end = start,
// so [5000, 1000] reads as [5000, 5000].
TEST(Project, NumbersOutOfRangeAreHeldToWhatAProjectCanHold) {
  constexpr qint64 kMax = std::numeric_limits<qint64>::max();
  constexpr qint64 kMin = std::numeric_limits<qint64>::min();
  // Every case starts from a full default style, so only the changed field is out of range.
  const Json style = kDefaultStyle.toJson();
  struct Case {
    const char *pointer;
    Json value;
    std::function<bool(const Project &)> held;
  };
  const std::vector<Case> cases{
      {"/durationMs", kMax, [](const Project &p) { return p.durationMs == kLongestMediaMs; }},
      {"/durationMs", kMin, [](const Project &p) { return p.durationMs == 0; }},
      {"/durationMs", 1000000000000, [](const Project &p) { return p.durationMs == kLongestMediaMs; }},
      {"/width", kMax, [](const Project &p) { return p.width == 8192; }},
      {"/height", -5, [](const Project &p) { return p.height == 0; }},
      {"/hookMs", kMin, [](const Project &p) { return p.hookMs == 0; }},
      {"/cuts", Json::array({Json::array({kMin, kMax})}),
       [](const Project &p) {
         return p.cuts == QList<Cut>{{0, kLongestMediaMs}};
       }},
      {"/cuts", Json::array({Json::array({5000, 1000})}),
       [](const Project &p) {
         return p.cuts == QList<Cut>{{5000, 5000}};
       }},
      {"/segments", Json::parse(R"([{"startMs":-9223372036854775808,"endMs":9223372036854775807,"text":"a"}])"),
       [](const Project &p) { return p.segments[0].startMs == 0 && p.segments[0].endMs == kLongestMediaMs; }},
      {"/words", Json::parse(R"([{"s":-1,"e":9223372036854775807,"t":"a"}])"),
       [](const Project &p) { return p.words[0].startMs == 0 && p.words[0].endMs == kLongestMediaMs; }},
      {"/style/fontSizeRatio", 1e300, [](const Project &p) { return p.style.fontSizeRatio == 1.0; }},
      {"/style/fontSizeRatio", -1, [](const Project &p) { return p.style.fontSizeRatio == 0.005; }},
      {"/style/outlineRatio", 1e300, [](const Project &p) { return p.style.outlineRatio == 0.5; }},
      {"/style/position", 1e300, [](const Project &p) { return p.style.position == 1.0; }},
      {"/style/position", -1e300, [](const Project &p) { return p.style.position == 0.0; }},
      {"/style/maxWidthRatio", 0, [](const Project &p) { return p.style.maxWidthRatio == 0.05; }},
      {"/style/weight", kMax, [](const Project &p) { return p.style.weight == 900; }},
  };
  for (const Case &c : cases) {
    Json json = minimalFile();
    json["style"] = style;
    // Assigning through the pointer replaces one nested value, such as fontSizeRatio inside the
    // style.
    json[Json::json_pointer(c.pointer)] = c.value;
    EXPECT_TRUE(c.held(Project::fromJson("/p/1", json))) << c.pointer << " " << c.value.dump();
  }
}

// Repeated keywords are dropped, keeping the first of each, so [b, a, b] reads as [b, a]. A null
// tr reads as no translation, and cuts are written back as read.
TEST(Project, KeywordsAndCutsReadAsWritten) {
  Json json = minimalFile();
  json["segments"] = Json::parse(R"([{"startMs":0,"endMs":1,"text":"a b","kw":["b","a","b"],"tr":null}])");
  json["cuts"] = Json::parse("[[1000, 2500]]");
  const Project project = Project::fromJson("/p/1", json);
  EXPECT_EQ(project.segments[0].keywords, QStringList({"b", "a"}));
  EXPECT_FALSE(project.segments[0].translation.has_value());
  ASSERT_EQ(project.cuts.size(), 1);
  EXPECT_EQ(project.cuts[0], (Cut{1000, 2500}));
  EXPECT_EQ(project.toJson()["cuts"], Json::parse("[[1000,2500]]"));
}

// A Z or offset zone is honoured on reading: 10:20:30.5Z and 12:20:30.5+02:00 are the same
// instant, 1714558830500 ms. Written back, it is local time with no zone. An impossible date such
// as 30 February is a format error.
TEST(Project, CreatedAtHonoursAZoneAndWritesLocalTime) {
  Json json = minimalFile();
  json["createdAt"] = "2024-05-01T10:20:30.5Z";
  const Project project = Project::fromJson("/p/1", json);
  EXPECT_EQ(millisecondsSinceEpoch(project.createdAt), 1714558830500);
  EXPECT_EQ(QString::fromStdString(project.toJson()["createdAt"].get<std::string>()),
            toLocalDateTime(project.createdAt).toString("yyyy-MM-ddTHH:mm:ss.zzz"));
  json["createdAt"] = "2024-05-01T12:20:30.5+02:00";
  EXPECT_EQ(Project::fromJson("/p/1", json).createdAt, project.createdAt);
  json["createdAt"] = "2024-02-30T10:00:00";
  EXPECT_THROW(Project::fromJson("/p/1", json), JsonFormatError);
}

// title() takes a non-blank name, trimmed, before the first cue's text, and Video mới when there
// is neither. A name of spaces counts as no name.
TEST(Project, TitleFallsBackFromNameToFirstCueToNewVideo) {
  Project project("1", "/p/1", currentTimestamp(), "vi");
  EXPECT_EQ(project.title(), QString::fromUtf8("Video mới"));
  project.name = "   ";
  EXPECT_EQ(project.title(), QString::fromUtf8("Video mới"));
  project.segments = {{0, 1, "first cue"}, {1, 2, "second"}};
  EXPECT_EQ(project.title(), "first cue");
  EXPECT_TRUE(project.transcribed());
  project.name = "  Trip  ";
  EXPECT_EQ(project.title(), "Trip");
  EXPECT_EQ(project.thumbPath(), "/p/1/thumb.jpg");
}

// copyWith changes only the fields given. clearTranslation drops the translation even when a new
// one is given with it.
TEST(Segment, CopyWith) {
  const Segment cue{10, 20, "text", {"k"}, "tr"};
  EXPECT_EQ(cue.copyWith({}), cue);
  EXPECT_FALSE(cue.copyWith({.translation = "x", .clearTranslation = true}).translation.has_value());
  const Segment moved = cue.copyWith({.startMs = 5, .text = "new"});
  EXPECT_EQ(moved, (Segment{5, 20, "new", {"k"}, "tr"}));
}

// The saved bytes equal encode(), and they read back as the same project.
TEST(ProjectSave, WritesTheFileAndLeavesNoTemporaryFile) {
  QTemporaryDir tmp;
  Project project = fullProject(tmp.path());
  project.save().waitForFinished();
  EXPECT_EQ(readAll(project.filePath()), project.encode());
  EXPECT_FALSE(QFile::exists(project.filePath() + ".tmp"));
  expectSameProject(Project::fromJson(tmp.path(), Json::parse(readAll(project.filePath()).toStdString())), project);
}

// A folder where the temporary file goes, or a missing project folder, makes save throw
// system_error through its future. In the first case the earlier file is left byte for byte.
TEST(ProjectSave, AFailedSaveLeavesThePreviousFileUntouched) {
  QTemporaryDir tmp;
  Project project = fullProject(tmp.path());
  project.save().waitForFinished();
  const QByteArray before = readAll(project.filePath());
  // A folder in the place of the temporary file makes the write fail, even for root.
  ASSERT_TRUE(QDir(tmp.path()).mkdir("project.json.tmp"));
  project.name = "changed";
  EXPECT_THROW(project.save().waitForFinished(), std::system_error);
  EXPECT_EQ(readAll(project.filePath()), before);

  Project elsewhere = fullProject(tmp.path() + "/missing-folder");
  EXPECT_THROW(elsewhere.save().waitForFinished(), std::system_error);
}

// Fifty saves are started without waiting in between. Whatever order they finish in, the file must
// end with hookMs 49, the last value set.
TEST(ProjectSave, OverlappingSavesEndWithTheLatestState) {
  QTemporaryDir tmp;
  Project project = fullProject(tmp.path());
  QList<QFuture<void>> saves;
  for (int i = 0; i < 50; ++i) {
    project.hookMs = i;
    saves.append(project.save());
  }
  for (QFuture<void> &save : saves) save.waitForFinished();
  const Json json = Json::parse(readAll(project.filePath()).toStdString());
  EXPECT_EQ(json["hookMs"], 49);
}
