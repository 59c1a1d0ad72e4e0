#pragma once
// The instrument's live screen: the session hands the worker one image job after another (the
// first one opens the port; each fetches a whole image as a chain of pieces on the worker),
// renders every complete image unless paused, and hands over the closing of the port when the
// window asks to or an image fails. The screen window only shows the bitmap this class keeps and hands
// the user's buttons to it.

#include "core/common/SaveOutcome.h"
#include "core/common/Texts.h"
#include "core/protocol/ScreenImage.h"
#include "core/protocol/ScreenJobs.h"

#include "core/instrument/InstrumentAccess.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

namespace ultrik2 {

class MessageLog;
class Prompts;

// The chosen name with ".bmp" appended unless its extension is exactly ".bmp" (case-sensitive).
QString withBitmapExtension(const QString& chosen);

// Writes the bitmap file image through a temporary file that replaces `path` only when complete,
// so a failed write leaves neither a half-written file nor a damaged older one.
SaveOutcome writeBitmapFile(const QString& path, const BitmapFileImage& bitmap);

class LiveScreen : public QObject {
    Q_OBJECT
public:
    // Milliseconds between one complete image and the request of the next: the instrument gets
    // this short rest between images, and the event loop its turn (painting, buttons).
    static constexpr int kImageIntervalMs = 3;

    // Pixels and bitmap are allocated here, once; the bitmap gets its headers and frame.
    // The jobs go to `instruments`, which runs no discovery from open() until the window closes.
    LiveScreen(InstrumentAccess& instruments, MessageLog& log, QObject* parent = nullptr);
    ~LiveScreen() override;

    // Opening the window for `instrument`: resets the flags, holds discovery, blanks the
    // screen area, logs the opening line and starts the first image after the interval.
    // `screenshotsFolder` is what the save dialog offers first.
    void open(InstrumentId instrument, const QString& screenshotsFolder);

    // The timer: hands the worker the next image (opening the port first when it is not open).
    void startImage();
    // The end of an image job; the end of the port's closing.
    void onImageFetched(const std::shared_ptr<ultrik2::ScreenImageResult>& result);
    void onPortClosed();
    // The job handed to the worker and not yet ended, nullptr when none.
    DeviceJob* pendingJob() const noexcept { return job_.get(); }

    // The pause button: images are still fetched but no longer shown. Returns the new state.
    bool togglePause();
    bool paused() const noexcept { return paused_; }

    // The close button and the window's close query: the running or next exchange ends as
    // stopped, the port is closed and then `closed` is emitted. True when the window may close now.
    bool requestClose();
    bool mayClose() const noexcept { return mayClose_; }
    bool portOpen() const noexcept { return portOpen_; }
    // True from open() until the worker is back in discovery.
    bool running() const noexcept { return running_; }
    // The last window closed because an exchange failed its tries (the instrument was unplugged),
    // not because the user asked to, the port did not open or a piece was malformed.
    bool deviceLost() const noexcept { return deviceLost_; }

    // The save button: asks for a name (the screenshots folder, "Screenshot.bmp"), applies the
    // ".bmp" rule, writes the shown bitmap and logs the outcome.
    SaveOutcome saveToFile(Prompts& prompts);
    // Writes the shown bitmap to `chosen` under the ".bmp" rule and logs the outcome, a failure
    // with the file and its cause; the path written (empty when the write failed).
    QString saveAs(const QString& chosen, SaveOutcome* outcome = nullptr);
    // The copy button put the image on the clipboard.
    void logCopied();

    const QString& screenshotsFolder() const noexcept { return screenshotsFolder_; }
    // The shown bitmap (a complete 237,222-byte file image), converted from the last shown
    // image when first asked for: images may come faster than anyone looks at them.
    const BitmapFileImage& bitmap() const noexcept;
    // Complete images fetched and shown since open().
    int imagesFetched() const noexcept { return imagesFetched_; }
    int imagesShown() const noexcept { return imagesShown_; }
    // Images fetched per second over the last two seconds; 0 before the second image.
    double framesPerSecond() const;
    bool timerActive() const { return timer_.isActive(); }

signals:
    // A new image is in the bitmap.
    void imageShown();
    // The port is closed (or was never opened) and discovery goes on: the window closes itself.
    // deviceLost() tells why.
    void closed();

private:
    void submit(std::shared_ptr<DeviceJob> job);
    void closePort();
    void finish();
    void logLine(Text text);

    InstrumentAccess& instruments_;
    DiscoveryHold discoveryHold_;    // held while the window is open
    std::shared_ptr<DeviceJob> job_; // the job under way
    MessageLog& log_;
    QTimer timer_;
    QElapsedTimer clock_;
    std::deque<qint64> fetchTimes_; // moments of the last complete images, for the frame rate

    QString screenshotsFolder_;
    bool mayClose_ = true;
    bool paused_ = false;
    bool closeRequested_ = false;
    bool portOpen_ = false;
    bool running_ = false;
    bool deviceLost_ = false;
    InstrumentId instrument_;
    int imagesFetched_ = 0;
    int imagesShown_ = 0;
    // Two pixel arrays: one travels with the image job while the other holds the last shown
    // image. Every image covers all 76,800 pixels, so the arrays simply trade places when one is
    // complete.
    std::unique_ptr<ScreenPixels> pixels_;
    std::unique_ptr<ScreenPixels> shownPixels_;
    std::unique_ptr<BitmapFileImage> bitmap_;
    mutable bool bitmapStale_ = false;
};

} // namespace ultrik2
