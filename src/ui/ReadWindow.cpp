/*
 * Shows an archive read in a small, fixed-size, application-modal window whose contents follow the
 * view state of the attached ArchiveImport session. That state can be a gauge with Abort, a
 * message with Close or with a Yes/No offer to keep the fetched cells, or a result. The
 * constructor creates every widget once. arrange then decides which widgets are visible and where
 * they sit; it runs again on each view change, repeat-count change, language change and after
 * Keep. The buttons only forward to the session, and the window closes only when the session
 * agrees.
 */
#include "ui/ReadWindow.h"

#include "ui/ObjectNames.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace ultrik2 {

namespace names = ui::names;

namespace {
constexpr int kGaugeLeft = 16;
constexpr int kGaugeTop = 16;
constexpr int kGaugeHeight = 25;
constexpr int kLabelTop = 21;
constexpr int kRepeatsTop = 42;
constexpr int kMessageWithOfferTop = 8;
constexpr int kOfferTop = 32;
constexpr int kResultWithIncompleteTop = 6;
constexpr int kIncompleteTop = 24;
constexpr int kIncompleteHeight = 32;
constexpr int kIncompleteMargin = 10;
constexpr int kButtonTop = 60;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
} // namespace

ReadWindow::ReadWindow(const LanguageState& language, QWidget* parent)
    : QDialog(parent)
    , language_(language)
{
    setObjectName(QString::fromLatin1(names::readWindow));
    // Application modal: the rest of the program stays blocked while a read is shown.
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(kClientWidth, kClientHeight);

    gauge_ = new QProgressBar(this);
    gauge_->setObjectName(QString::fromLatin1(names::readProgress));
    gauge_->setRange(0, 100);
    gauge_->setFormat(QStringLiteral("%p%"));
    gauge_->setAlignment(Qt::AlignCenter);
    gauge_->setGeometry(kGaugeLeft, kGaugeTop, kClientWidth - 2 * kGaugeLeft, kGaugeHeight);

    label_ = new QLabel(this);
    label_->setObjectName(QString::fromLatin1(names::readMessageText));

    abort_ = new QPushButton(this);
    abort_->setObjectName(QString::fromLatin1(names::readAbortButton));
    abort_->resize(kButtonWidth, kButtonHeight);
    close_ = new QPushButton(this);
    close_->setObjectName(QString::fromLatin1(names::readCloseButton));
    close_->resize(kButtonWidth, kButtonHeight);
    repeats_ = new QLabel(this);
    repeats_->setObjectName(QString::fromLatin1(names::readRepeatsText));
    offer_ = new QLabel(this);
    offer_->setObjectName(QString::fromLatin1(names::readKeepOffer));
    keep_ = new QPushButton(this);
    keep_->setObjectName(QString::fromLatin1(names::readKeepButton));
    keep_->resize(kButtonWidth, kButtonHeight);
    incomplete_ = new QLabel(this);
    incomplete_->setObjectName(QString::fromLatin1(names::readIncompleteSeries));
    incomplete_->setWordWrap(true);
    incomplete_->setAlignment(Qt::AlignCenter);
    incomplete_->setGeometry(kIncompleteMargin, kIncompleteTop, kClientWidth - 2 * kIncompleteMargin,
                             kIncompleteHeight);
    discard_ = new QPushButton(this);
    discard_->setObjectName(QString::fromLatin1(names::readDiscardButton));
    discard_->resize(kButtonWidth, kButtonHeight);
    // Enter must not close the window behind the user's back while a read runs.
    for (QPushButton* button : {abort_, close_, keep_, discard_})
        button->setAutoDefault(false);

    connect(keep_, &QPushButton::clicked, this, [this] {
        // After the session takes the cells, arrange reads its state again, so the offer widgets
        // follow what the session now reports.
        if (session_)
            session_->keepFetchedCells();
        arrange();
    });
    // Declining leaves the project as it was, like closing without an answer.
    connect(discard_, &QPushButton::clicked, close_, &QPushButton::click);

    connect(abort_, &QPushButton::clicked, this, [this] {
        if (session_)
            session_->abort();
    });
    connect(close_, &QPushButton::clicked, this, [this] {
        // The dialog goes away only when the session's closeButton returns true. It then calls the
        // base reject directly, skipping this class's canClose check.
        if (session_ && session_->closeButton())
            QDialog::reject();
    });

    applyLanguage();
    // The call above covers the language at construction; this connection covers later switches.
    connect(&language_, &LanguageState::languageChanged, this, &ReadWindow::applyLanguage);
    // With no session attached yet, arrange sees ArchiveView::Nothing: the gauge and Abort are
    // hidden, Close is shown and the label is empty.
    arrange();
}

void ReadWindow::attach(ArchiveImport& session)
{
    session_ = &session;
    // The window never opens itself. The session's first viewChanged reaches showArchiveView,
    // which shows it.
    connect(&session, &ArchiveImport::viewChanged, this, &ReadWindow::showArchiveView);
    connect(&session, &ArchiveImport::progressChanged, gauge_, &QProgressBar::setValue);
    connect(&session, &ArchiveImport::repeatsChanged, this, &ReadWindow::arrange);
}

void ReadWindow::applyLanguage()
{
    const Language language = language_.language();
    setWindowTitle(textFor(Text::ReadCaption, language));
    abort_->setText(textFor(Text::ReadAbort, language));
    close_->setText(textFor(Text::ReadClose, language));
    keep_->setText(textFor(Text::QuestionYes, language));
    discard_->setText(textFor(Text::QuestionNo, language));
    arrange();
}

void ReadWindow::centre(QWidget* widget, int top)
{
    // Horizontal centring only. A 75-wide button in the 280-wide window gets its left edge at (280
    // - 75) / 2 = 102.
    widget->move((kClientWidth - widget->width()) / 2, top);
}

void ReadWindow::arrange()
{
    const ArchiveView view = session_ ? session_->viewState() : ArchiveView::Nothing;
    const bool progress = view == ArchiveView::Progress;
    // The offer count is read only in the Message view and the incomplete count only in the Result
    // view; otherwise both are 0, so neither can show in another view.
    const int offered = session_ && view == ArchiveView::Message ? session_->cellsOffered() : 0;
    const int repeats = session_ ? session_->repeatedExchanges() : 0;
    const int incomplete = session_ && view == ArchiveView::Result ? session_->incompleteAfterKeep() : 0;
    gauge_->setVisible(progress);
    abort_->setVisible(progress);
    repeats_->setVisible(progress && repeats > 0);
    label_->setVisible(!progress);
    // Close and the Yes/No pair never show together. While cells are offered the user must answer,
    // and No clicks Close.
    close_->setVisible(!progress && offered == 0);
    offer_->setVisible(offered > 0);
    keep_->setVisible(offered > 0);
    discard_->setVisible(offered > 0);
    incomplete_->setVisible(incomplete > 0);
    // Hidden widgets still get their texts, so each one is current when it appears.
    incomplete_->setText(archiveIncompleteText(incomplete, language_.language()));
    if (progress)
        gauge_->setValue(session_->progress());
    label_->setText(session_ ? session_->viewText(language_.language()) : QString());
    label_->adjustSize();
    // The message moves up when a second line sits under it: to 8 above the offer at 32, to 6
    // above the incomplete note at 24, and to 21 otherwise.
    centre(label_, offered > 0 ? kMessageWithOfferTop : (incomplete > 0 ? kResultWithIncompleteTop : kLabelTop));
    repeats_->setText(archiveRepeatsText(repeats, language_.language()));
    repeats_->adjustSize();
    centre(repeats_, kRepeatsTop);
    offer_->setText(archiveKeepCellsText(offered, language_.language()));
    offer_->adjustSize();
    centre(offer_, kOfferTop);
    centre(abort_, kButtonTop);
    // Abort and Close share one position; at most one of them is visible at a time.
    centre(close_, kButtonTop);
    // Yes and No side by side, centred together.
    const int gap = 10;
    // (280 - 150 - 10) / 2 = 60, so Yes spans 60 to 135 and No spans 145 to 220.
    const int left = (kClientWidth - 2 * kButtonWidth - gap) / 2;
    keep_->move(left, kButtonTop);
    discard_->move(left + kButtonWidth + gap, kButtonTop);
}

void ReadWindow::showArchiveView(ArchiveView view)
{
    Q_UNUSED(view); // the session's own state is what is shown
    arrange();
    if (!isVisible())
        show();
    // The window is raised and activated on every view, so it comes back to the front whenever the
    // read changes state.
    raise();
    activateWindow();
}

void ReadWindow::reject()
{
    // Escape and the title-bar close both end here. The session decides when the window may go;
    // with no session attached, it closes.
    if (session_ && !session_->canClose())
        return;
    QDialog::reject();
}

} // namespace ultrik2
