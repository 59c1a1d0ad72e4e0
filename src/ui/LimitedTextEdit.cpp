/*
 * Cuts the text back to the limit whenever it changes, and handles Ctrl+Tab by inserting a tab
 * while plain Tab moves the focus.
 */
#include "ui/LimitedTextEdit.h"

#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTextCursor>

#include <algorithm>

namespace ultrik2 {

LimitedTextEdit::LimitedTextEdit(int limit, QWidget* parent)
    : QPlainTextEdit(parent)
    , limit_(limit)
{
    // Connected first, so every later listener of the same signal sees the cut text.
    connect(this, &QPlainTextEdit::textChanged, this, &LimitedTextEdit::cutToLimit);
    setTabChangesFocus(true);
}

void LimitedTextEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::ControlModifier && !isReadOnly()) {
        insertPlainText(QStringLiteral("\t"));
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void LimitedTextEdit::cutToLimit()
{
    const QString text = toPlainText();
    if (text.size() <= limit_)
        return;
    // The cursor is clamped to the limit. For example, with limit 10 and a paste that leaves 14
    // characters and the cursor at 14, the text keeps 10 characters and the cursor goes to 10.
    const int position = std::min(textCursor().position(), limit_);
    // Blocking stops setPlainText from emitting a second textChanged and re-entering this slot.
    QSignalBlocker block(this);
    setPlainText(text.left(limit_));
    QTextCursor cursor = textCursor();
    cursor.setPosition(position);
    setTextCursor(cursor);
}

} // namespace ultrik2
