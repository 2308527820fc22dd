#pragma once

#include "core/method_channel.h"

#include <QFileDialog>
#include <QObject>
#include <QPointer>

namespace vexila::media {

// Answers the import channel "morvelin/import" for as long as it lives: `pickFile` lets the
// user choose one video file in a file dialog; `takeShared` answers the video the program was
// started with (once), else null; `takeSharedText` likewise the web link it was started with. A
// video file dropped on a watched window is sent to the application as "shared", a dropped link
// or text as "sharedText".
class Importer : public QObject {
  Q_OBJECT

 public:
  Importer();
  ~Importer() override;

  void handle(const MethodCall &call, ReplySink reply);

  // The video given on the command line, for the application's first `takeShared`.
  void setStartShared(const QString &path) { _startShared = path; }
  // What the program was started with: a web link (http or https) is kept for the first
  // `takeSharedText`, a file (a path or a file URL) for the first `takeShared`.
  void setStartArgument(const QString &argument);
  // Sends the video at `path` to the application ("shared").
  void share(const QString &path);
  // Sends a link or text to the application ("sharedText").
  void shareText(const QString &text);
  // Lets video files, links and text be dropped on `window`; each drop is shared.
  void watchDrops(QWidget *window);

  // The dialog of the pick in progress, or nullptr.
  QFileDialog *openDialog() const { return _dialog; }

 private:
  void pickFile(ReplySink reply);
  void finishPick(const QString &path);
  bool eventFilter(QObject *watched, QEvent *event) override;

  QString _startShared;      // answered by the first takeShared, then forgotten
  QString _startSharedText;  // answered by the first takeSharedText, then forgotten

  ReplySink _pickResult;  // the reply of the open pick; empty when none is open
  QPointer<QFileDialog> _dialog;
};

// Creates the importer for the life of the application and returns it; call once, after the
// QApplication exists.
Importer *registerImporter();

}  // namespace vexila::media
