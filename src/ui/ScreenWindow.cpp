/*
 * Shows an instrument's live screen in a dialog. ScreenView paints the newest frame, scaled to fit
 * with the aspect ratio kept and no smoothing. ScreenWindow must be attached to a LiveScreen
 * session before it is shown. Showing it then opens the session on the selected instrument. After
 * that, each image the session announces triggers a repaint through a short single-shot timer, a
 * second timer refreshes the frame rate line, and the buttons are forwarded to the session.
 * Closing goes through the session, and the dialog only closes once the session agrees or reports
 * that it has closed.
 */
#include "ui/ScreenWindow.h"

#include "device/InstrumentService.h"
#include "ui/ObjectNames.h"

#include "core/app/Folders.h"
#include "core/instrument/LiveScreen.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace ultrik2 {

namespace names = ui::names;

namespace {
constexpr int kRateIntervalMs = 500;
// Images may arrive faster than a display refreshes: the view takes the newest one at most
// every 16 ms.
constexpr int kRepaintIntervalMs = 16;
constexpr int kButtonWidth = 130;
} // namespace

ScreenView::ScreenView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QString::fromLatin1(names::screenImage));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The window can shrink to half the bitmap's width and height.
    setMinimumSize(screen_bitmap::kWidth / 2, screen_bitmap::kHeight / 2);
}

void ScreenView::setImage(const QImage& image)
{
    image_ = image;
    update();
}

QSize ScreenView::sizeHint() const
{
    return {screen_bitmap::kWidth, screen_bitmap::kHeight};
}

QRect ScreenView::imageRect() const
{
    // For example, a widget twice as wide as the bitmap and just as tall gets the image at its
    // natural size, with equal margins left and right.
    const QSize fitted = QSize(screen_bitmap::kWidth, screen_bitmap::kHeight).scaled(size(), Qt::KeepAspectRatio);
    return {QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted};
}

void ScreenView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Sharp pixels: the instrument's display is a pixel grid, not a photograph.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Before the first frame arrives, only the background is drawn.
    if (!image_.isNull())
        painter.drawImage(imageRect(), image_);
}

ScreenWindow::ScreenWindow(const LanguageState& language, QWidget* parent)
    : QDialog(parent)
    , language_(language)
{
    setObjectName(QString::fromLatin1(names::screenWindow));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setSizeGripEnabled(true);

    view_ = new ScreenView(this);
    // An inert panel holds the keyboard focus, so no button reacts to Enter or Space by itself.
    panel_ = new QWidget(this);
    panel_->setObjectName(QString::fromLatin1(names::screenButtons));
    panel_->setFocusPolicy(Qt::StrongFocus);

    pause_ = new QPushButton(panel_);
    pause_->setObjectName(QString::fromLatin1(names::screenPauseButton));
    save_ = new QPushButton(panel_);
    save_->setObjectName(QString::fromLatin1(names::screenSaveButton));
    copy_ = new QPushButton(panel_);
    copy_->setObjectName(QString::fromLatin1(names::screenCopyButton));
    close_ = new QPushButton(panel_);
    close_->setObjectName(QString::fromLatin1(names::screenCloseButton));
    save_->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    copy_->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    close_->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    for (QPushButton* b : {pause_, save_, copy_, close_}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumWidth(kButtonWidth);
    }

    status_ = new QLabel(this);
    status_->setObjectName(QString::fromLatin1(names::screenFrameRate));
    status_->setFrameShape(QFrame::StyledPanel);
    status_->setFrameShadow(QFrame::Sunken);

    auto* buttons = new QHBoxLayout(panel_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(pause_);
    buttons->addWidget(save_);
    buttons->addWidget(copy_);
    buttons->addStretch();
    buttons->addWidget(close_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 4);
    layout->setSpacing(6);
    layout->addWidget(view_, 1);
    layout->addWidget(panel_);
    layout->addWidget(status_);

    repaint_ = new QTimer(this);
    repaint_->setSingleShot(true);
    repaint_->setInterval(kRepaintIntervalMs);
    connect(repaint_, &QTimer::timeout, this, &ScreenWindow::showBitmap);

    // The frame rate line is refreshed twice a second while the window is open.
    rate_ = new QTimer(this);
    rate_->setInterval(kRateIntervalMs);
    connect(rate_, &QTimer::timeout, this, &ScreenWindow::updateRate);

    applyLanguage();
    connect(&language_, &LanguageState::languageChanged, this, &ScreenWindow::applyLanguage);
}

void ScreenWindow::attach(LiveScreen& session, InstrumentService& instruments, const QString& documentsFolder,
                          Prompts& prompts)
{
    session_ = &session;
    instruments_ = &instruments;
    documentsFolder_ = documentsFolder;
    prompts_ = &prompts;
    connect(&session, &LiveScreen::imageShown, this, [this] {
        // Only an idle timer is started, so a burst of images within one interval leads to a
        // single repaint, which reads the newest bitmap.
        if (!repaint_->isActive())
            repaint_->start();
    });
    connect(&session, &LiveScreen::closed, this, [this] {
        // Both timers stop and the rate line is refreshed once more before the dialog closes. It
        // calls the base reject directly, because the override would ask the session to close
        // again.
        repaint_->stop();
        rate_->stop();
        updateRate();
        QDialog::reject();
    });
    connect(pause_, &QPushButton::clicked, this, [this] {
        session_->togglePause();
        updatePauseButton();
        panel_->setFocus();
    });
    connect(save_, &QPushButton::clicked, this, [this] {
        // Saving needs prompts for the file dialog; without them the click does nothing.
        if (prompts_)
            session_->saveToFile(*prompts_);
        panel_->setFocus();
    });
    connect(copy_, &QPushButton::clicked, this, [this] {
        QApplication::clipboard()->setImage(shownImage());
        session_->logCopied();
        panel_->setFocus();
    });
    connect(close_, &QPushButton::clicked, this, [this] { session_->requestClose(); });
    // The bitmap the session already holds is shown at once, before the next image arrives.
    showBitmap();
}

bool ScreenWindow::closedByLostDevice() const
{
    // True only when a session is attached, has stopped running, and reports that the device was
    // lost.
    return session_ && !session_->running() && session_->deviceLost();
}

void ScreenWindow::applyLanguage()
{
    const Language language = language_.language();
    setWindowTitle(textFor(Text::ScreenCaption, language));
    save_->setText(textFor(Text::ScreenSaveToFile, language));
    copy_->setText(textFor(Text::ScreenCopyToClipboard, language));
    close_->setText(textFor(Text::ScreenClose, language));
    updatePauseButton();
    updateRate();
}

void ScreenWindow::updatePauseButton()
{
    // Before attach there is no session, so the button shows the stop text.
    const bool paused = session_ && session_->paused();
    pause_->setText(textFor(paused ? Text::ScreenContinue : Text::ScreenStop, language_.language()));
    pause_->setIcon(style()->standardIcon(paused ? QStyle::SP_MediaPlay : QStyle::SP_MediaPause));
}

void ScreenWindow::updateRate()
{
    const double rate = session_ ? session_->framesPerSecond() : 0.0;
    // The rate is shown with one decimal in the system locale; for example, 12.34 becomes "12.3".
    // It is 0 before attach.
    status_->setText(textFor(Text::ScreenFrameRate, language_.language()) + QLocale().toString(rate, 'f', 1));
}

QImage ScreenWindow::shownImage() const
{
    if (!session_)
        return {};
    const BitmapFileImage& file = session_->bitmap();
    // The file's rows run bottom-up and need no filler; the copy turns them the right way up.
    const QImage rows(file.data() + screen_bitmap::kHeaderBytes, screen_bitmap::kWidth, screen_bitmap::kHeight,
                      int(screen_bitmap::kRowBytes), QImage::Format_BGR888);
    return rows.mirrored(false, true).convertToFormat(QImage::Format_RGB32);
}

void ScreenWindow::showBitmap()
{
    view_->setImage(shownImage());
}

void ScreenWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A show while the session is already running, or before attach, reopens nothing.
    if (!session_ || !instruments_ || session_->running())
        return;
    // Every opening starts at the size that shows the picture 1:1.
    resize(sizeHint());
    const SelectedDevice device = instruments_->selectedDevice();
    // Screenshots go to the selected instrument's folder, which is created under the documents
    // folder if needed.
    session_->open(device.instrument,
                   ensureDeviceFolder(documentsFolder_, device.instrument.serial, DeviceFolder::Screenshots));
    updatePauseButton();
    updateRate();
    // The rate timer runs only from here until the session reports that it has closed.
    rate_->start();
    panel_->setFocus();
}

void ScreenWindow::reject()
{
    // With a session attached, the dialog stays open whenever requestClose returns false.
    if (!session_ || session_->requestClose())
        QDialog::reject();
}

} // namespace ultrik2
