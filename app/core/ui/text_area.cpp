/*
 * A plain-text editor that sets its own fixed height. _fit counts the lines the current text wraps
 * to at the viewport's width, clamps that count to the min and max, and sizes the widget to those
 * lines plus the document margins and frame. It runs at construction, on every text change, on
 * resize and on polish or font changes; the scroll bar appears only past the maximum.
 */
#include "core/ui/text_area.h"

#include <algorithm>

namespace vexila {

TextArea::TextArea(const QString &hint, int minLines, int maxLines, QWidget *parent)
    : QPlainTextEdit(parent), _minLines(minLines), _maxLines(maxLines) {
  setPlaceholderText(hint);
  setAccessibleName(hint);
  setTabChangesFocus(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The vertical size is fixed because _fit sets the height itself.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(this, &QPlainTextEdit::textChanged, this, &TextArea::_fit);
  _fit();
}

void TextArea::setText(const QString &text) {
  setPlainText(text);
  moveCursor(QTextCursor::End);
}

bool TextArea::event(QEvent *event) {
  const bool handled = QPlainTextEdit::event(event);
  // Runs after the base class so that a new font or style sheet padding is already in effect.
  if (event->type() == QEvent::Polish || event->type() == QEvent::FontChange) _fit();
  return handled;
}

void TextArea::resizeEvent(QResizeEvent *event) {
  QPlainTextEdit::resizeEvent(event);
  _fit();
}

void TextArea::_fit() {
  // Lines as the text wraps at the present width (the document's own layout lags behind).
  const int width = std::max(1, viewport()->width() - 2 * int(document()->documentMargin()));
  // Empty text is measured as a space so that it counts as one line, not zero.
  const QString shown = toPlainText().isEmpty() ? QStringLiteral(" ") : toPlainText();
  // The tall rect limits the height only by the text; dividing by the line spacing gives the line
  // count, for example 54 / 18 = 3.
  const int wrapped = fontMetrics().boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, shown).height() /
                      fontMetrics().lineSpacing();
  const int lines = std::clamp(wrapped, _minLines, _maxLines);
  // The scroll bar shows only when the text wraps to more than _maxLines lines.
  setVerticalScrollBarPolicy(wrapped > _maxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  // Whatever the style puts around the text (border, padding): the area less its viewport.
  const int frame = std::max(height() - viewport()->height(), 2 * frameWidth());
  setFixedHeight(qCeil(fontMetrics().lineSpacing() * lines + 2 * document()->documentMargin()) + frame);
}

}  // namespace vexila
