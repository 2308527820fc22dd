#pragma once

#include <QPlainTextEdit>

namespace vexila {

// A text field that grows with its text from `minLines` to `maxLines` lines and scrolls past
// that. Tab moves the focus on; the hint is its accessible name.
class TextArea : public QPlainTextEdit {
  Q_OBJECT

 public:
  TextArea(const QString &hint, int minLines, int maxLines, QWidget *parent = nullptr);

  QString text() const { return toPlainText(); }
  // Replaces the text and puts the cursor at its end.
  void setText(const QString &text);

 protected:
  bool event(QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  void _fit();

  int _minLines;
  int _maxLines;
};

}  // namespace vexila
