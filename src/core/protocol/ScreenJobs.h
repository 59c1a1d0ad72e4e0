#pragma once
// The screen window's exchanges as jobs: one whole image fetched as a chain of pieces (each piece
// starting where the last one ended, decoded on the worker), and the closing of the port. The
// port stays open between images; the screen session holds discovery while its window is open.

#include "core/protocol/DeviceJob.h"
#include "core/protocol/ScreenImage.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <vector>

namespace ultrik2 {

// How an image job ended.
enum class ScreenImageEnd : std::uint8_t {
    Complete,  // every pixel of the image is in
    NotOpened, // the port did not open: nothing was asked
    Failed,    // an exchange failed its tries: the instrument stopped answering
    Malformed, // a piece did not decode or did not continue the chain
    Stopped,   // the window asked to close
};

struct ScreenImageResult {
    ScreenImageEnd end = ScreenImageEnd::Failed;
    // The pixels handed in, with the pieces written; they go back to the session.
    std::unique_ptr<ScreenPixels> pixels;
    // The start of every piece asked for, in order.
    std::vector<std::uint32_t> starts;
};

class ScreenImageJob : public QObject, public DeviceJob {
    Q_OBJECT
public:
    // `openPort`: the port is opened first (the first image of a window).
    ScreenImageJob(std::unique_ptr<ScreenPixels> pixels, bool openPort, QObject* parent = nullptr);
    void run(JobLink& link) override;

signals:
    void finished(std::shared_ptr<ultrik2::ScreenImageResult> result);

protected:
    void reportRefusal() override;

private:
    ScreenImageEnd fetch(JobLink& link);

    std::shared_ptr<ScreenImageResult> result_;
    bool openPort_;
};

class ClosePortJob : public QObject, public DeviceJob {
    Q_OBJECT
public:
    using QObject::QObject;
    void run(JobLink& link) override;

signals:
    void finished();

protected:
    // The worker closed the port before it refused the job.
    void reportRefusal() override { emit finished(); }
};

} // namespace ultrik2
