#pragma once
// The modal yes/no question. It closes only through one of its two buttons.

#include "core/common/Texts.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace ultrik2 {

class QuestionWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 300;
    static constexpr int kClientHeight = 97;
    static constexpr int kButtonWidth = 90;
    static constexpr int kButtonHeight = 28;

    explicit QuestionWindow(QWidget* parent = nullptr);

    // Shows the question modally; true for Yes, false for No.
    bool ask(const QString& question, Language language);

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void answer(bool yes);

    QLabel* label_;
    QPushButton* yes_;
    QPushButton* no_;
    bool answered_ = false;
    bool answerYes_ = false;
};

} // namespace ultrik2
