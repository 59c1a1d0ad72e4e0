#pragma once
// The note box under a result table: at most 1000 characters, and it tells when it loses the
// focus so the note can be stored.

#include "ui/LimitedTextEdit.h"

namespace ultrik2 {

class NoteBox : public LimitedTextEdit {
    Q_OBJECT
public:
    explicit NoteBox(QWidget* parent = nullptr);

signals:
    void left();

protected:
    void focusOutEvent(QFocusEvent* event) override;
};

} // namespace ultrik2
