/*
 * Project holds one video project's state and the derived values built from it: title, file paths,
 * output length, the display timeline and pinyin. toJson and fromJson write and read project.json.
 * fromJson clamps times and sides, fills defaults and falls back on unknown frame or fill names,
 * so that a damaged file is refused or tamed. save encodes a snapshot and hands it to
 * writeFileInOrder.
 */
#include "core/project.h"

#include "core/atomic_file.h"
#include "core/json_file.h"
#include "speech/cuts.h"
#include "speech/pinyin.h"
#include "subtitles/timeline.h"

#include <QDir>

#include <utility>

namespace vexila {

// Only these four fields are set here; every other field keeps its default until fromJson or the
// caller fills it.
Project::Project(QString folderName, QString folder, Timestamp created, QString recognitionLanguage)
    : id(std::move(folderName)), dir(std::move(folder)), createdAt(created), language(std::move(recognitionLanguage)) {}

QString Project::title() const {
  // A blank name falls back to the first cue's text, then to a fixed default title.
  const QString trimmed = name.value_or(QString()).trimmed();
  if (!trimmed.isEmpty()) return trimmed;
  if (!segments.isEmpty()) return segments.front().text;
  return QString::fromUtf8("Video mới");
}

QString Project::thumbPath() const { return QDir(dir).filePath("thumb.jpg"); }

QString Project::filePath() const { return QDir(dir).filePath("project.json"); }

// The output length is the duration less cutTotalMs of the cuts.
qint64 Project::outputMs() const { return durationMs - cutTotalMs(cuts); }

Timeline Project::timeline(const Timeline *previous) const {
  // The hook counts only when its text is non-empty, clamped to the video: hookMs 3000 on a 2000
  // ms video ends at 2000.
  const qint64 hookEnd = hook && !hook->isEmpty() ? std::clamp<qint64>(hookMs, 0, durationMs) : 0;
  BarSteps bar;
  if (style.bar != BarPos::none) {
    // The lambda copies the cuts and the duration, so it stays valid however this Project changes
    // afterwards.
    bar = [cuts = cuts, durationMs = durationMs](qint64 ms) {
      // A length of at least 1 avoids dividing by zero when the cuts take up the whole video; an
      // output time at half the length maps to half of kBarSteps, and the clamp keeps the result
      // within [0, kBarSteps].
      const qint64 length = std::max<qint64>(durationMs - cutTotalMs(cuts), 1);
      return static_cast<int>(
          std::clamp<qint64>(mapTime(ms, cuts) * Timeline::kBarSteps / length, 0, Timeline::kBarSteps));
    };
  }
  return Timeline(segments, words, style.karaoke, style.animation != CueAnimation::none, hookEnd, durationMs,
                  std::move(bar), previous);
}

QString Project::pinyinOf(const QString &text) const {
  const auto fix = pinyinFixes.constFind(text);
  // A user's fix for this exact text wins over the automatic conversion.
  return fix != pinyinFixes.cend() ? *fix : toPinyin(text);
}

namespace {

template <typename Item, typename ToJson>
Json jsonArray(const QList<Item> &items, ToJson toItemJson) {
  Json array = Json::array();
  for (const Item &item : items) array.push_back(toItemJson(item));
  return array;
}

// An array under `key`; nullptr when the key is absent or null and not `required`.
const Json *arrayAt(const Json &object, const char *key, bool required) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    if (required) throw JsonTypeError(std::string(key) + ": expected an array");
    return nullptr;
  }
  if (!it->is_array()) throw JsonTypeError(std::string(key) + ": expected an array");
  return &*it;
}

// A null array, meaning an absent optional key, gives an empty list.
Segments readSegments(const Json *array, Segment (*read)(const Json &)) {
  Segments segments;
  if (!array) return segments;
  segments.reserve(qsizetype(array->size()));
  for (const Json &item : *array) segments.append(read(item));
  return segments;
}

QList<Cut> readCuts(const Json *array) {
  QList<Cut> cuts;
  if (!array) return cuts;
  for (const Json &item : *array) {
    // Elements after the first two are ignored.
    if (!item.is_array() || item.size() < 2) throw JsonTypeError("cuts: expected [start, end]");
    const qint64 start = heldTime(intValue(item[0], "cuts"));
    // Both ends are held to [0, 24 h] and the end is raised to the start: [5000, 3000] becomes
    // {5000, 5000}.
    cuts.append({start, std::max(start, heldTime(intValue(item[1], "cuts")))});
  }
  return cuts;
}

// A side of the source video, held to what an 8K video has.
int readSide(const Json &object, const char *key) {
  constexpr qint64 kLargestSide = 8192;
  // For example, -5 becomes 0 and 10000 becomes 8192.
  return int(std::clamp<qint64>(requireInt(object, key), 0, kLargestSide));
}

QMap<QString, QString> readPinyinFixes(const Json &object) {
  QMap<QString, QString> fixes;
  const auto it = object.find("pyFix");
  if (it == object.end() || it->is_null()) return fixes;
  requireObject(*it, "pyFix");
  // QMap orders the keys, so toJson writes them back sorted whatever order the file had.
  for (const auto &[text, pinyin] : it->items())
    fixes.insert(QString::fromStdString(text), stringValue(pinyin, "pyFix"));
  return fixes;
}

// Only the frames that carry a ratio are kept; anything else is the source's own frame.
QString readFrame(const Json &object) {
  const auto it = object.find("frame");
  // A non-string value or a frame without a ratio quietly becomes "source" instead of failing the
  // load.
  if (it != object.end() && it->is_string()) {
    const QString frame = QString::fromStdString(it->get<std::string>());
    if (ratioOf(frame)) return frame;
  }
  return "source";
}

FrameFill readFill(const Json &object) {
  const auto it = object.find("fill");
  // A missing or non-string fill reads as blur; toJson writes fill only together with a non-source
  // frame.
  if (it == object.end() || !it->is_string()) return FrameFill::blur;
  return fillNamed(QString::fromStdString(it->get<std::string>()));
}

}  // namespace

Json Project::toJson() const {
  Json json = Json::object();
  json["version"] = 1;
  if (youtubeId) json["youtubeId"] = youtubeId->toStdString();
  json["id"] = id.toStdString();
  // The counterpart of the parseIsoDateTime call in fromJson.
  json["createdAt"] = isoLocalText(createdAt).toStdString();
  json["width"] = width;
  json["height"] = height;
  json["durationMs"] = durationMs;
  // Empty optionals are written as null, which the optional readers take as absent.
  json["model"] = vexila::toJson(model);
  json["exportPath"] = vexila::toJson(exportPath);
  json["style"] = style.toJson();
  json["hook"] = vexila::toJson(hook);
  json["language"] = language.toStdString();
  json["detectedLanguage"] = vexila::toJson(detectedLanguage);
  json["hookMs"] = hookMs;
  if (name) json["name"] = name->toStdString();
  if (translationEngine) json["trEngine"] = translationEngine->toStdString();
  if (frame != "source") {
    json["frame"] = frame.toStdString();
    json["fill"] = fillName(fill).toStdString();
  }
  if (!pinyinFixes.isEmpty()) {
    Json fixes = Json::object();
    for (auto it = pinyinFixes.cbegin(); it != pinyinFixes.cend(); ++it)
      fixes[it.key().toStdString()] = it.value().toStdString();
    json["pyFix"] = std::move(fixes);
  }
  json["segments"] = jsonArray(segments, [](const Segment &cue) { return cue.toCueJson(); });
  json["words"] = jsonArray(words, [](const Segment &word) { return word.toWordJson(); });
  // No cuts means no key; fromJson reads a missing key as an empty list.
  if (!cuts.isEmpty()) json["cuts"] = jsonArray(cuts, [](const Cut &cut) { return Json::array({cut.start, cut.end}); });
  return json;
}

Project Project::fromJson(const QString &dir, const Json &object) {
  requireObject(object, "project");
  Project project(requireString(object, "id"), dir, parseIsoDateTime(requireString(object, "createdAt")),
                  optionalString(object, "language").value_or("vi"));
  project.width = readSide(object, "width");
  project.height = readSide(object, "height");
  project.durationMs = heldTime(requireInt(object, "durationMs"));
  // segments must be present, while words and cuts may be missing.
  project.segments = readSegments(arrayAt(object, "segments", true), &Segment::fromCueJson);
  project.youtubeId = optionalString(object, "youtubeId");
  project.model = optionalString(object, "model");
  project.exportPath = optionalString(object, "exportPath");
  project.hook = optionalString(object, "hook");
  project.detectedLanguage = optionalString(object, "detectedLanguage");
  project.name = optionalString(object, "name");
  project.translationEngine = optionalString(object, "trEngine");
  const auto style = object.find("style");
  // An absent or null style keeps the default style.
  if (style != object.end() && !style->is_null()) project.style = SubtitleStyle::fromJson(*style);
  // A missing hookMs becomes 3000 ms, held like every time to [0, 24 h].
  project.hookMs = heldTime(optionalInt(object, "hookMs").value_or(3000));
  project.pinyinFixes = readPinyinFixes(object);
  project.words = readSegments(arrayAt(object, "words", false), &Segment::fromWordJson);
  project.cuts = readCuts(arrayAt(object, "cuts", false));
  project.frame = readFrame(object);
  project.fill = readFill(object);
  return project;
}

QByteArray Project::encode() const {
  // dump(1) indents each level by one space.
  const std::string text = toJson().dump(1);
  return QByteArray(text.data(), qsizetype(text.size()));
}

QFuture<void> Project::save() const {
  // The copy shares every list and text with this object (copies of Qt values share their
  // data), so it is cheap here, and the worker encodes the state of this moment.
  return writeFileInOrder(filePath(), [snapshot = *this] { return snapshot.encode(); });
}

}  // namespace vexila
