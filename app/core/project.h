#pragma once

#include "core/json_read.h"
#include "core/segment.h"
#include "core/timestamp.h"
#include "subtitles/reframe.h"
#include "subtitles/subtitle_style.h"

#include <QFuture>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

namespace vexila {

class Timeline;

// A range of the source video removed from the output, in milliseconds; `end` is exclusive.
struct Cut {
  qint64 start = 0;
  qint64 end = 0;
  bool operator==(const Cut &other) const = default;
};

// One source video and everything made from it. One object is shared by the screens that
// work on the project: they change its fields in place and then call `save`.
class Project {
 public:
  Project(QString id, QString dir, Timestamp createdAt, QString language);

  QString id;   // the name of the project's folder
  QString dir;  // the project's folder (not stored in the file)
  Timestamp createdAt;
  QString language;                  // recognition language: a language code or "auto"
  std::optional<QString> youtubeId;  // a project made from a link has no source video file
  int width = 0;                     // display size of the source video, after its rotation
  int height = 0;
  qint64 durationMs = 0;
  Segments segments;                  // the cues, in time order
  Segments words;                     // the recognised words with their times, in time order
  std::optional<QString> model;       // file name of the speech model that made the cues
  std::optional<QString> exportPath;  // the last exported MP4
  SubtitleStyle style = kDefaultStyle;
  std::optional<QString> hook;  // a title shown over the start of the video
  qint64 hookMs = 3000;
  std::optional<QString> detectedLanguage;
  std::optional<QString> translationEngine;
  std::optional<QString> name;  // the user's name for the project
  QList<Cut> cuts;
  QString frame = "source";  // output frame key
  FrameFill fill = FrameFill::blur;
  QMap<QString, QString> pinyinFixes;  // user corrections of the pinyin line, by exact cue text

  // The trimmed name; else the first cue's text; else "Video mới".
  QString title() const;
  bool transcribed() const { return !segments.isEmpty(); }
  QString thumbPath() const;
  // True when `frame` gives the output another shape than the source's.
  bool reframed() const { return reframes(width, height, frame); }
  // The size of the exported video: the framed size when reframed, else the source's.
  QSize outFrame() const { return reframed() ? frameSize(width, height, frame) : QSize(width, height); }
  // "project.json" in `dir`.
  QString filePath() const;
  // Length of the exported video: the source less its cuts.
  qint64 outputMs() const;
  // The user's correction of the pinyin line of a cue text when there is one, else its
  // conversion.
  QString pinyinOf(const QString &text) const;
  // What is visible when, from the present cues, words, style, hook and cuts: a snapshot.
  // `previous`, an earlier time line of this project, saves aligning the words again of the
  // cues it already had.
  Timeline timeline(const Timeline *previous = nullptr) const;

  // The object of "project.json", keys in the file's order.
  Json toJson() const;
  // Reads the object of "project.json"; `dir` is the folder it was read from. Throws
  // JsonTypeError for a missing required key or a value of the wrong type, JsonFormatError
  // for an unreadable "createdAt".
  static Project fromJson(const QString &dir, const Json &object);
  // The file's text: toJson() indented by one space per level.
  QByteArray encode() const;

  // Writes the project's present state to "project.json" (atomically, off the calling
  // thread). Overlapping saves end with the latest state in the file. The future carries
  // std::system_error when the write fails; the previous file is then left untouched.
  QFuture<void> save() const;
};

using ProjectPtr = std::shared_ptr<Project>;

}  // namespace vexila
