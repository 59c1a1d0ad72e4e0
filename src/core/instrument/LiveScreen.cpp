/*
 * Drives the live screen as a loop on the main thread. The single-shot timer calls startImage,
 * which submits one ScreenImageJob carrying the spare pixel array. onImageFetched takes the array
 * back, records the fetch time, swaps it with the shown array unless paused, and restarts the
 * timer. A close request or a failed image submits a ClosePortJob instead; its end, like a port
 * that never opened, leads to finish, which releases the discovery hold, logs the closing and
 * emits closed. job_ holds at most one job at a time.
 */
#include "core/instrument/LiveScreen.h"

#include "core/common/AtomicSave.h"
#include "core/protocol/Frame.h"

#include "core/app/MessageLog.h"
#include "core/app/ProjectFileCommands.h"
#include "core/app/Prompts.h"
#include "core/instrument/DeviceList.h"

#include <QFileInfo>

namespace ultrik2 {

namespace {

// Fetch times older than this drop out of the frame-rate window, but the last two are always kept.
constexpr qint64 kRateWindowMs = 2000;
const QLatin1StringView kBitmapExtension{".bmp"};
const QLatin1StringView kDefaultFileName{"Screenshot.bmp"};

} // namespace

QString withBitmapExtension(const QString& chosen)
{
    // Only the exact lower-case extension counts: "shot.BMP" becomes "shot.BMP.bmp".
    if (QFileInfo(chosen).fileName().endsWith(kBitmapExtension, Qt::CaseSensitive)
        && QFileInfo(chosen).fileName().size() > kBitmapExtension.size())
        return chosen;
    return chosen + kBitmapExtension;
}

SaveOutcome writeBitmapFile(const QString& path, const BitmapFileImage& bitmap)
{
    return saveAtomically(path, QByteArrayView(bitmap.data(), qsizetype(bitmap.size())));
}

LiveScreen::LiveScreen(InstrumentAccess& instruments, MessageLog& log, QObject* parent)
    : QObject(parent)
    , instruments_(instruments)
    , log_(log)
    , pixels_(std::make_unique<ScreenPixels>())
    , shownPixels_(std::make_unique<ScreenPixels>())
    , bitmap_(std::make_unique<BitmapFileImage>())
{
    // Both arrays start zeroed, so a bitmap rendered before the first image has defined contents.
    pixels_->fill(0);
    shownPixels_->fill(0);
    prepareBitmapFile(*bitmap_);
    clearScreenArea(*bitmap_);
    timer_.setSingleShot(true);
    timer_.setInterval(kImageIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &LiveScreen::startImage);
}

LiveScreen::~LiveScreen()
{
    // A job still under way reports to nobody.
    if (auto* job = dynamic_cast<QObject*>(job_.get())) {
        // The cast reaches the job's QObject side so its connections to this object are cut before
        // the stop request; otherwise a late finished signal could reach a destroyed object.
        job->disconnect(this);
        job_->requestStop();
    }
}

const BitmapFileImage& LiveScreen::bitmap() const noexcept
{
    // Rendering waits for the first read after an image swap, so several images shown between two
    // reads cost one conversion.
    if (bitmapStale_) {
        renderScreenImage(*shownPixels_, *bitmap_);
        bitmapStale_ = false;
    }
    return *bitmap_;
}

void LiveScreen::logLine(Text text)
{
    log_.logDeviceMessage(text, instrument_);
}

void LiveScreen::open(InstrumentId instrument, const QString& screenshotsFolder)
{
    mayClose_ = false;
    paused_ = false;
    closeRequested_ = false;
    portOpen_ = false;
    running_ = true;
    deviceLost_ = false;
    instrument_ = instrument;
    imagesFetched_ = 0;
    imagesShown_ = 0;
    fetchTimes_.clear();
    clock_.start();
    discoveryHold_ = instruments_.holdDiscovery();
    screenshotsFolder_ = screenshotsFolder;
    clearScreenArea(*bitmap_);
    // The bitmap was just blanked and must not be rendered again from the pixels left by the
    // previous session.
    bitmapStale_ = false;
    emit imageShown();
    timer_.start(kImageIntervalMs);
    logLine(Text::LogScreenOpened);
}

void LiveScreen::submit(std::shared_ptr<DeviceJob> job)
{
    job_ = std::move(job);
    instruments_.submit(job_, instrument_);
}

void LiveScreen::startImage()
{
    timer_.stop();
    // While job_ is set, an exchange is still out, and its finished handler decides what comes
    // next.
    if (!running_ || job_)
        return;
    // A close asked for between two images needs no further exchange.
    if (closeRequested_) {
        if (portOpen_)
            closePort();
        else
            finish();
        return;
    }
    // The spare array moves into the job, so pixels_ is null until onImageFetched gets it back;
    // the second argument asks the job to open the port first.
    auto job = std::make_shared<ScreenImageJob>(std::move(pixels_), !portOpen_);
    connect(job.get(), &ScreenImageJob::finished, this, &LiveScreen::onImageFetched);
    submit(std::move(job));
}

void LiveScreen::closePort()
{
    auto job = std::make_shared<ClosePortJob>();
    connect(job.get(), &ClosePortJob::finished, this, &LiveScreen::onPortClosed);
    submit(std::move(job));
}

void LiveScreen::onImageFetched(const std::shared_ptr<ScreenImageResult>& result)
{
    job_.reset();
    // The array is taken back before the running_ check, so it is in place for the next session
    // even when this one has ended.
    pixels_ = std::move(result->pixels);
    if (!running_)
        return;
    // An exchange that fails its tries without a close request: the instrument stopped answering.
    deviceLost_ = result->end == ScreenImageEnd::Failed && !closeRequested_;
    if (result->end == ScreenImageEnd::NotOpened) {
        finish();
        return;
    }
    // Every end other than NotOpened means the port was opened and has to be closed.
    portOpen_ = true;
    if (result->end != ScreenImageEnd::Complete || closeRequested_) {
        closePort();
        return;
    }
    ++imagesFetched_;
    const qint64 now = clock_.elapsed();
    fetchTimes_.push_back(now);
    // Example: fetches at 0, 500 and 2600 ms. At 2600 the entry at 0 is older than 2000 ms with
    // three held, so it drops; 500 is also older, but only two remain, so it stays.
    while (fetchTimes_.size() > 2 && now - fetchTimes_.front() > kRateWindowMs)
        fetchTimes_.pop_front();
    if (!paused_) {
        // Swapping instead of copying makes the newest image the shown one and turns the old shown
        // array into the spare for the next job.
        std::swap(pixels_, shownPixels_);
        bitmapStale_ = true;
        ++imagesShown_;
        emit imageShown();
    }
    timer_.start(kImageIntervalMs);
}

void LiveScreen::onPortClosed()
{
    job_.reset();
    if (running_)
        finish();
}

void LiveScreen::finish()
{
    discoveryHold_.release();
    portOpen_ = false;
    running_ = false;
    timer_.stop();
    if (deviceLost_) {
        // The closing line with its cause, so the log does not read as if the user closed it.
        const Language language = log_.language();
        QString cause = textFor(Text::LogDeviceDisconnected, language);
        // The cause follows a colon in the middle of the line, so its first letter is lowered.
        cause[0] = cause[0].toLower();
        log_.logMessage(deviceMessageText(Text::LogScreenClosed, instrument_, language) + QStringLiteral(": ") + cause);
    } else {
        logLine(Text::LogScreenClosed);
    }
    mayClose_ = true;
    emit closed();
}

bool LiveScreen::togglePause()
{
    paused_ = !paused_;
    return paused_;
}

bool LiveScreen::requestClose()
{
    // Once finish has run, the window may close at once; otherwise the request is recorded and the
    // port is closed first.
    if (mayClose_)
        return true;
    closeRequested_ = true;
    // The stopped job's handler sees closeRequested_ and closes the port; with no job out, the
    // next timer tick in startImage sees the flag.
    if (job_)
        job_->requestStop();
    return false;
}

double LiveScreen::framesPerSecond() const
{
    if (fetchTimes_.size() < 2)
        return 0.0;
    const qint64 span = fetchTimes_.back() - fetchTimes_.front();
    // Example: five fetch times spanning 2000 ms give four intervals, so 4 × 1000 / 2000 = 2.0
    // images per second.
    return span > 0 ? double(fetchTimes_.size() - 1) * 1000.0 / double(span) : 0.0;
}

QString LiveScreen::saveAs(const QString& chosen, SaveOutcome* outcome)
{
    const QString path = withBitmapExtension(chosen);
    const SaveOutcome written = writeBitmapFile(path, bitmap());
    if (outcome)
        *outcome = written;
    if (!written.saved()) {
        log_.logMessage(fileFailureText(Text::LogScreenSaveError, QFileInfo(path).fileName(),
                                        fileCauseText(written.cause), log_.language()));
        return {};
    }
    const QFileInfo info(path);
    // Only a successful save moves the folder the next dialog offers.
    screenshotsFolder_ = info.absolutePath() + u'/';
    log_.logMessage(textFor(Text::LogScreenSaved, log_.language()) + info.fileName() + QStringLiteral("''"));
    return path;
}

SaveOutcome LiveScreen::saveToFile(Prompts& prompts)
{
    const QString chosen =
        prompts.chooseFileToSave(Text::ScreenSaveAs, screenshotsFolder_, kDefaultFileName, Text::ScreenSaveFilter);
    // An empty choice means the dialog was cancelled: nothing is written or logged.
    if (chosen.isEmpty())
        return SaveOutcome::cancelled();
    SaveOutcome outcome;
    saveAs(chosen, &outcome);
    return outcome;
}

void LiveScreen::logCopied()
{
    log_.logMessage(textFor(Text::LogScreenCopied, log_.language()));
}

} // namespace ultrik2
