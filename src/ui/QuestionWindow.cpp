/*
 * Shows a fixed-size modal yes/no dialog that can only be left through one of its two buttons. ask
 * clears the answer flags, sets the caption and button texts for the chosen language, sizes the
 * window to the question, places the label and buttons, then blocks in exec. Each button goes
 * through answer, which records the choice before accepting. reject and closeEvent refuse to close
 * until that record exists, so Escape and the title-bar close do nothing.
 */
#include "ui/QuestionWindow.h"

#include "ui/ObjectNames.h"
#include "ui/WindowPlacement.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace ultrik2 {

namespace names = ui::names;

namespace {
constexpr int kLabelTop = 20;
constexpr int kButtonTop = 56;
} // namespace

QuestionWindow::QuestionWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::CustomizeWindowHint)
    , label_(new QLabel(this))
    , yes_(new QPushButton(this))
    , no_(new QPushButton(this))
{
    setObjectName(QString::fromLatin1(names::questionWindow));
    recentreOnDesktopWhenFramed(this);
    setModal(true);
    setFixedSize(kClientWidth, kClientHeight);
    label_->setObjectName(QString::fromLatin1(names::questionText));
    label_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    yes_->setObjectName(QString::fromLatin1(names::questionYes));
    no_->setObjectName(QString::fromLatin1(names::questionNo));
    yes_->setFixedSize(kButtonWidth, kButtonHeight);
    no_->setFixedSize(kButtonWidth, kButtonHeight);
    connect(yes_, &QPushButton::clicked, this, [this] { answer(true); });
    connect(no_, &QPushButton::clicked, this, [this] { answer(false); });
}

bool QuestionWindow::ask(const QString& question, Language language)
{
    // Cleared first, so a window reused for a second question never returns the earlier answer.
    answered_ = false;
    answerYes_ = false;
    setWindowTitle(textFor(Text::QuestionCaption, language));
    yes_->setText(textFor(Text::QuestionYes, language));
    no_->setText(textFor(Text::QuestionNo, language));
    label_->setText(question);
    // A long question wraps inside a window grown to hold it; a short one keeps 300 x 97.
    const MessageFrame frame = fitMessage(label_, kClientWidth, this);
    // Every line after the first moves the buttons and the bottom edge down by its height.
    const int buttonTop = kButtonTop + std::max(0, frame.labelHeight - label_->fontMetrics().height());
    const int width = frame.clientWidth;
    // The margin under the buttons keeps its 300 x 97 size: 97 - 56 - 28 = 13. A one-line question
    // therefore gives 56 + 28 + 13 = 97.
    setFixedSize(width, buttonTop + kButtonHeight + (kClientHeight - kButtonTop - kButtonHeight));
    label_->move(centredLeft(width, frame.labelWidth), kLabelTop);
    // Three equal gaps: before Yes, between the buttons, after No.
    const int gap = (width - 2 * kButtonWidth) / 3;
    yes_->move(gap, buttonTop);
    no_->move(2 * gap + kButtonWidth, buttonTop);
    centreOnDesktop(this);
    yes_->setFocus();
    exec();
    // Both flags are checked, so leaving exec any other way counts as No.
    return answered_ && answerYes_;
}

void QuestionWindow::answer(bool yes)
{
    answered_ = true;
    // The flags are set before accept so that ask can read them once exec returns.
    answerYes_ = yes;
    accept();
}

void QuestionWindow::reject()
{
    // Escape ends here and is swallowed until a button has answered.
    if (answered_)
        QDialog::reject();
}

void QuestionWindow::closeEvent(QCloseEvent* event)
{
    // The title-bar close is ignored until an answer exists.
    if (answered_)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

} // namespace ultrik2
