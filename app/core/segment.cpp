/*
 * Builds changed copies of Segment values and converts them to and from the two object shapes of
 * the project file. Cues use long keys plus an optional "kw" and "tr"; words use only "s", "e" and
 * "t". Each reader checks the object and its fields through the json_read helpers, so a malformed
 * object throws instead of yielding a half-filled segment.
 */
#include "core/segment.h"

#include "core/json_file.h"

namespace vexila {

Segment Segment::copyWith(const Changes &changes) const {
  Segment segment = *this;
  if (changes.startMs) segment.startMs = *changes.startMs;
  if (changes.endMs) segment.endMs = *changes.endMs;
  if (changes.text) segment.text = *changes.text;
  if (changes.keywords) segment.keywords = *changes.keywords;
  if (changes.translation) segment.translation = *changes.translation;
  // This runs after the translation is assigned, so when both are set clearTranslation wins.
  if (changes.clearTranslation) segment.translation.reset();
  return segment;
}

Json Segment::toCueJson() const {
  Json json = Json::object();
  json["startMs"] = startMs;
  json["endMs"] = endMs;
  json["text"] = text.toStdString();
  // "kw" is left out when there are no keywords, and readKeywords reads a missing "kw" as an empty
  // list, so a write followed by a read gives back the same segment.
  if (!keywords.isEmpty()) {
    Json list = Json::array();
    for (const QString &keyword : keywords) list.push_back(keyword.toStdString());
    json["kw"] = std::move(list);
  }
  if (translation) json["tr"] = translation->toStdString();
  return json;
}

namespace {

// "kw": an array of strings, absent or null for none; repeated words are kept once.
QStringList readKeywords(const Json &object) {
  QStringList keywords;
  const auto it = object.find("kw");
  if (it == object.end() || it->is_null()) return keywords;
  if (!it->is_array()) throw JsonTypeError("kw: expected an array");
  for (const Json &item : *it) {
    const QString keyword = stringValue(item, "kw");
    // Duplicates are dropped with a linear search, keeping the first occurrence; for example
    // ["a","b","a"] reads as ["a","b"].
    if (!keywords.contains(keyword)) keywords.append(keyword);
  }
  return keywords;
}

}  // namespace

Segment Segment::fromCueJson(const Json &object) {
  requireObject(object, "segment");
  Segment segment;
  segment.startMs = heldTime(requireInt(object, "startMs"));
  segment.endMs = heldTime(requireInt(object, "endMs"));
  segment.text = requireString(object, "text");
  segment.keywords = readKeywords(object);
  segment.translation = optionalString(object, "tr");
  return segment;
}

Json Segment::toWordJson() const {
  Json json = Json::object();
  json["s"] = startMs;
  json["e"] = endMs;
  json["t"] = text.toStdString();
  return json;
}

// A word gets no keywords and no translation, so it compares equal only to another bare word.
Segment Segment::fromWordJson(const Json &object) {
  requireObject(object, "word");
  Segment word;
  word.startMs = heldTime(requireInt(object, "s"));
  word.endMs = heldTime(requireInt(object, "e"));
  word.text = requireString(object, "t");
  return word;
}

}  // namespace vexila
