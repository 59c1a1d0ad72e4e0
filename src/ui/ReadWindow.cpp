#include "ui/ReadWindow.h"

#include "device/ThreadCdc.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace ultrik2 {

namespace {
constexpr int kGaugeLeft = 16;
constexpr int kGaugeTop = 16;
constexpr int kGaugeHeight = 25;
constexpr int kLabelTop = 21;
constexpr int kButtonTop = 60;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
} // namespace

ReadWindow::ReadWindow(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm6"));
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(kClientWidth, kClientHeight);

    gauge_ = new QProgressBar(this);
    gauge_->setObjectName(QStringLiteral("sGauge1"));
    gauge_->setRange(0, 100);
    gauge_->setFormat(QStringLiteral("%p%"));
    gauge_->setAlignment(Qt::AlignCenter);
    gauge_->setGeometry(kGaugeLeft, kGaugeTop, kClientWidth - 2 * kGaugeLeft, kGaugeHeight);

    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("sLabel1"));

    abort_ = new QPushButton(this);
    abort_->setObjectName(QStringLiteral("sButton1"));
    abort_->resize(kButtonWidth, kButtonHeight);
    close_ = new QPushButton(this);
    close_->setObjectName(QStringLiteral("sButton2"));
    close_->resize(kButtonWidth, kButtonHeight);
    // Enter must not close the window behind the user's back while a read runs.
    abort_->setAutoDefault(false);
    close_->setAutoDefault(false);

    connect(abort_, &QPushButton::clicked, this, [this] {
        if (session_)
            session_->abort();
    });
    connect(close_, &QPushButton::clicked, this, [this] {
        if (session_ && session_->closeButton())
            QDialog::reject();
    });

    applyLanguage(Language::Russian);
    arrange();
}

void ReadWindow::attach(ArchiveReadSession& session, ThreadCdc& worker)
{
    session_ = &session;
    connect(&worker, &ThreadCdc::archiveAnswered, &session, &ArchiveReadSession::onArchiveAnswered);
    connect(&session, &ArchiveReadSession::viewChanged, this, &ReadWindow::showArchiveView);
    connect(&session, &ArchiveReadSession::progressChanged, gauge_, &QProgressBar::setValue);
}

void ReadWindow::applyLanguage(Language language)
{
    language_ = language;
    setWindowTitle(textFor(Text::ReadCaption, language));
    abort_->setText(textFor(Text::ReadAbort, language));
    close_->setText(textFor(Text::ReadClose, language));
    arrange();
}

void ReadWindow::centre(QWidget* widget, int top)
{
    widget->move((kClientWidth - widget->width()) / 2, top);
}

void ReadWindow::arrange()
{
    const ArchiveView view = session_ ? session_->viewState() : ArchiveView::Nothing;
    const bool progress = view == ArchiveView::Progress;
    gauge_->setVisible(progress);
    abort_->setVisible(progress);
    label_->setVisible(!progress);
    close_->setVisible(!progress);
    if (progress)
        gauge_->setValue(session_->progress());
    label_->setText(session_ ? session_->viewText(language_) : QString());
    label_->adjustSize();
    centre(label_, kLabelTop);
    centre(abort_, kButtonTop);
    centre(close_, kButtonTop);
}

void ReadWindow::showArchiveView(ArchiveView view)
{
    Q_UNUSED(view); // the session's own state is what is shown
    arrange();
    if (!isVisible())
        show();
    raise();
    activateWindow();
}

void ReadWindow::reject()
{
    if (session_ && !session_->canClose())
        return;
    QDialog::reject();
}

} // namespace ultrik2
