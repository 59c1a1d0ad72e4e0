/*
 * Shows one text in a fixed-size modal dialog whose only way out is its button. The
 * closedByButton_ flag is cleared by each showText(), set by the button just before accept(), and
 * checked by reject() and closeEvent(). showText() sizes and places the window for the text,
 * centres it, and then blocks in exec() until the button is pressed.
 */
#include "ui/MessageWindow.h"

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

MessageWindow::MessageWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::CustomizeWindowHint)
    , label_(new QLabel(this))
    , button_(new QPushButton(QStringLiteral("ОК"), this))
{
    setObjectName(QString::fromLatin1(names::messageWindow));
    recentreOnDesktopWhenFramed(this);
    setModal(true);
    setFixedSize(kClientWidth, kClientHeight);
    label_->setObjectName(QString::fromLatin1(names::messageText));
    label_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    button_->setObjectName(QString::fromLatin1(names::messageOkButton));
    button_->setFixedSize(kButtonWidth, kButtonHeight);
    button_->setDefault(true);
    connect(button_, &QPushButton::clicked, this, [this] {
        closedByButton_ = true;
        accept();
    });
}

void MessageWindow::showText(const QString& text, Language language)
{
    closedByButton_ = false;
    setWindowTitle(textFor(Text::MessageCaption, language));
    label_->setText(text);
    // A long text wraps inside a window grown to hold it; a short one keeps the 300 x 94 window.
    const MessageFrame frame = fitMessage(label_, kClientWidth, this);
    // Every line after the first moves the buttons and the bottom edge down by its height.
    const int buttonTop = kButtonTop + std::max(0, frame.labelHeight - label_->fontMetrics().height());
    // The part under the button keeps the 94 - 56 - 25 = 13 pixels of the base window. For
    // example, with a 16-pixel line and a three-line label 48 pixels high, the button sits at 56 +
    // 32 = 88 and the client height is 88 + 25 + 13 = 126. A single line keeps 94.
    setFixedSize(frame.clientWidth, buttonTop + kButtonHeight + (kClientHeight - kButtonTop - kButtonHeight));
    label_->move(centredLeft(frame.clientWidth, frame.labelWidth), kLabelTop);
    button_->move(centredLeft(frame.clientWidth, kButtonWidth), buttonTop);
    centreOnDesktop(this);
    button_->setFocus();
    exec();
}

void MessageWindow::reject()
{
    // Escape lands here, and until the button has been pressed it does nothing.
    if (closedByButton_)
        QDialog::reject();
}

void MessageWindow::closeEvent(QCloseEvent* event)
{
    // A title-bar close is ignored in the same way, so the window stays open.
    if (closedByButton_)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

} // namespace ultrik2
