#pragma once

#include "core/method_channel.h"

#include <QFileDialog>
#include <QObject>
#include <QPointer>

namespace vexila::media {

// Answers the import channel "morvelin/import" for as long as it lives: `pickFile` lets the
// user choose one video file in a file dialog; `takeShared` answers the video the program was
// started with (once), else null; `takeSharedText` answers null. A video dropped on a watched
// window is sent to the application as "shared".
class Importer : public QObject {
  Q_OBJECT

 public:
  Importer();
  ~Importer() override;

  void handle(const MethodCall &call, ReplySink reply);

  // The video given on the command line, for the application's first `takeShared`.
  void setStartShared(const QString &path) { _startShared = path; }
  // Sends the video at `path` to the application ("shared").
  void share(const QString &path);
  // Lets video files be dropped on `window`; each dropped file is shared.
  void watchDrops(QWidget *window);

  // The dialog of the pick in progress, or nullptr.
  QFileDialog *openDialog() const { return _dialog; }

 private:
  void pickFile(ReplySink reply);
  void finishPick(const QString &path);
  bool eventFilter(QObject *watched, QEvent *event) override;

  QString _startShared;  // answered by the first takeShared, then forgotten

  ReplySink _pickResult;  // the reply of the open pick; empty when none is open
  QPointer<QFileDialog> _dialog;
};

// Creates the importer for the life of the application and returns it; call once, after the
// QApplication exists.
Importer *registerImporter();

}  // namespace vexila::media
