#include "ui/MessageWindow.h"

#include "ui/WindowPlacement.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

namespace ultrik2 {

namespace {
constexpr int kLabelTop = 20;
constexpr int kButtonTop = 56;
} // namespace

MessageWindow::MessageWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    , label_(new QLabel(this))
    , button_(new QPushButton(QStringLiteral("ОК"), this))
{
    setObjectName(QStringLiteral("TForm5"));
    setModal(true);
    setFixedSize(kClientWidth, kClientHeight);
    label_->setObjectName(QStringLiteral("sLabel1"));
    button_->setObjectName(QStringLiteral("sButton1"));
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
    label_->adjustSize();
    // A text wider than the window overflows both edges alike.
    label_->move(centredLeft(kClientWidth, label_->width()), kLabelTop);
    button_->move(centredLeft(kClientWidth, kButtonWidth), kButtonTop);
    centreOnDesktop(this);
    button_->setFocus();
    exec();
}

void MessageWindow::reject()
{
    if (closedByButton_)
        QDialog::reject();
}

void MessageWindow::closeEvent(QCloseEvent* event)
{
    if (closedByButton_)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

} // namespace ultrik2
