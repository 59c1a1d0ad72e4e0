/*
 * A limited text edit capped at kNoteMaxChars that emits left() once its focus-out handling has
 * run.
 */
#include "ui/NoteBox.h"

#include "core/project/SeriesRecord.h"

namespace ultrik2 {

NoteBox::NoteBox(QWidget* parent)
    : LimitedTextEdit(int(kNoteMaxChars), parent)
{
}

void NoteBox::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    emit left();
}

} // namespace ultrik2
