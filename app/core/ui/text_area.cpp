#include "core/ui/text_area.h"

#include <QTextBlock>

#include <algorithm>

namespace vexila {

TextArea::TextArea(const QString &hint, int minLines, int maxLines, QWidget *parent)
    : QPlainTextEdit(parent), _minLines(minLines), _maxLines(maxLines) {
  setPlaceholderText(hint);
  setAccessibleName(hint);
  setTabChangesFocus(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(this, &QPlainTextEdit::textChanged, this, &TextArea::_fit);
  _fit();
}

void TextArea::setText(const QString &text) {
  setPlainText(text);
  moveCursor(QTextCursor::End);
}

void TextArea::resizeEvent(QResizeEvent *event) {
  QPlainTextEdit::resizeEvent(event);
  _fit();
}

void TextArea::_fit() {
  // The plain-text layout measures its height in lines, wrapped lines included.
  const int lines = std::clamp(int(document()->size().height()), _minLines, _maxLines);
  const QMargins margins = contentsMargins() + viewportMargins();
  const int frame = 2 * frameWidth() + margins.top() + margins.bottom();
  setFixedHeight(qCeil(fontMetrics().lineSpacing() * lines + 2 * document()->documentMargin()) + frame);
}

}  // namespace vexila
