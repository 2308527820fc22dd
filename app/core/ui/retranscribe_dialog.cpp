#include "core/ui/retranscribe_dialog.h"

#include "core/project_jobs.h"
#include "speech/languages.h"
#include "speech/model_store.h"

#include <QPointer>

namespace vexila {

DialogSpec retranscribeQuestion(const QString &language, const QString &modelLabel) {
  return {QStringLiteral("Nhận diện lại?"),
          "Phụ đề hiện tại (kể cả chỗ đã sửa) sẽ được thay bằng kết quả mới (" + languageName(language) + ", model " +
              modelLabel + ").",
          {{QStringLiteral("Hủy"), false, "text"}, {QStringLiteral("Nhận diện lại"), true, ""}}};
}

void confirmRetranscribe(QWidget *context, ProjectJobs &jobs, const QString &language) {
  const std::optional<ModelInfo> model = jobs.models().preferred();
  Dialog *dialog = showDialog(context, retranscribeQuestion(language, model ? model->label : QString()));
  QObject::connect(dialog, &Overlay::closed, &jobs, [&jobs, language](const QVariant &yes) {
    if (yes.toBool()) jobs.retranscribe(language);
  });
}

}  // namespace vexila
