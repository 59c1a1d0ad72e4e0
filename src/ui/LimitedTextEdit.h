#pragma once
// A plain text edit that holds at most a given number of characters: typing or pasting past the
// limit keeps the first ones and the cursor where it was (or at the limit). Listeners of
// textChanged connected after construction read the text already cut.

#include <QPlainTextEdit>

namespace ultrik2 {

class LimitedTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LimitedTextEdit(int limit, QWidget* parent = nullptr);

    int limit() const { return limit_; }

protected:
    // Tab leaves the box as it leaves every other control; Ctrl+Tab types a tab character.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void cutToLimit();

    int limit_;
};

} // namespace ultrik2
