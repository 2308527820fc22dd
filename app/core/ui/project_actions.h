#pragma once

#include "core/async_task.h"
#include "core/project_list_model.h"

#include <QObject>

namespace vexila {

class AppServices;

// The actions of one project card: a panel headed by its thumbnail, title and length, with
// "Đổi tên", "Chia sẻ video đã xuất" (when the export exists), "Xuất phụ đề (.srt)" (when it
// has cues), "Nhân bản" and "Xóa dự án", then the chosen action. Lives until the action is
// done; `changed` tells that the project list should be read again.
class ProjectActions : public QObject {
  Q_OBJECT

 public:
  ProjectActions(AppServices &services, const ProjectCard &card, QWidget *context);

 signals:
  void changed();

 private:
  AsyncTask _run();
  AsyncTask _rename();
  AsyncTask _duplicate();
  AsyncTask _delete();
  AsyncTask _exportSrt();

  AppServices &_services;
  ProjectCard _card;
  QWidget *_context;
};

// The texts of the delete confirmation for `project`.
QString deleteConfirmationText(const Project &project);

}  // namespace vexila
