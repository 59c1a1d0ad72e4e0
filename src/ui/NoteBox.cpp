#include "ui/NoteBox.h"

#include "core/project/SeriesRecord.h"

#include <QSignalBlocker>
#include <QTextCursor>

namespace ultrik2 {

NoteBox::NoteBox(QWidget* parent)
    : QPlainTextEdit(parent)
{
    // Typing or pasting past the limit keeps the first 1000 characters.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = toPlainText();
        constexpr int limit = int(kNoteMaxChars);
        if (text.size() <= limit)
            return;
        const int position = std::min(textCursor().position(), limit);
        QSignalBlocker block(this);
        setPlainText(text.left(limit));
        QTextCursor cursor = textCursor();
        cursor.setPosition(position);
        setTextCursor(cursor);
    });
}

void NoteBox::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    emit left();
}

} // namespace ultrik2
