/*
 * Asks for a language, then for confirmation, before the project's cues are recognised again.
 */
#include "core/ui/retranscribe_dialog.h"

#include "core/project_jobs.h"
#include "core/ui/language_picker.h"
#include "core/ui/overlay_result.h"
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

AsyncTask askToRetranscribe(QWidget *context, ProjectJobs &jobs) {
  // The jobs live as long as the page that holds `context`; neither is touched once it is gone.
  const QPointer<QWidget> guard(context);
  const QFuture<std::optional<QString>> picked = pickLanguage(context, jobs.project()->language);
  const std::optional<QString> language = co_await picked;
  // The guard is checked after each await, because the window may have closed while the panel or
  // dialog was open.
  if (!language || !guard) co_return;
  // With no preferred model the label is left empty.
  const std::optional<ModelInfo> model = jobs.models().preferred();
  const QFuture<QVariant> answer =
      overlayResult(showDialog(context, retranscribeQuestion(*language, model ? model->label : QString())));
  const QVariant yes = co_await answer;
  // Only a true answer starts the job; an invalid result from closing the dialog converts to
  // false.
  if (yes.toBool() && guard) jobs.retranscribe(*language);
}

}  // namespace vexila
