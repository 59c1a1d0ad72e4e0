#include "ui/WindowPlacement.h"

#include "core/common/WindowGeometry.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace ultrik2 {

namespace {

// The window's frame; before the first show the frame is not known yet, so the client size.
QRect frameOf(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    if (frame.width() < window->width() || frame.height() < window->height())
        return QRect(window->pos(), window->size());
    return frame;
}

// Gives the window the frame `frame`: the client shrinks by what the frame adds around it.
void placeFrame(QWidget* window, const QRect& frame)
{
    const QRect now = frameOf(window);
    const QSize extra = now.size() - window->size();
    const QSize client = (frame.size() - extra).expandedTo(QSize(1, 1));
    if (client.width() < window->width() || client.height() < window->height())
        window->resize(client.boundedTo(window->size()));
    window->move(frame.topLeft());
}

// Watches one window: after each show, the first move or resize that reveals a frame centres it.
class FrameCentring : public QObject {
public:
    explicit FrameCentring(QWidget* window)
        : QObject(window)
        , window_(window)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_)
            return false;
        // Only while the frame is still unknown: a window moved by the user stays where it is.
        if (event->type() == QEvent::Show) {
            armed_ = !framed();
        } else if (armed_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize) && framed()) {
            armed_ = false;
            centreOnDesktop(window_);
        }
        return false;
    }
    bool framed() const
    {
        const QRect frame = window_->frameGeometry();
        return frame.width() > window_->width() || frame.height() > window_->height();
    }

private:
    QWidget* window_;
    bool armed_ = false;
};

} // namespace

void recentreOnDesktopWhenFramed(QWidget* window)
{
    new FrameCentring(window);
}

MessageFrame fitMessage(QLabel* label, int minClientWidth, const QWidget* window)
{
    // Room left and right of a wrapped text, and the widest a message window grows.
    constexpr int kSideMargin = 14;
    constexpr int kWidestClient = 420;
    label->setWordWrap(false);
    const int oneLine = label->sizeHint().width();
    label->setWordWrap(true);
    MessageFrame frame;
    if (oneLine <= minClientWidth - 2 * kSideMargin) {
        frame.clientWidth = minClientWidth;
        frame.labelWidth = oneLine;
    } else {
        const QRect desktop = availableArea(window);
        const int widest = desktop.isEmpty() ? kWidestClient
                                             : std::min(kWidestClient, desktop.width() - 4 * kSideMargin);
        frame.clientWidth = std::clamp(oneLine + 2 * kSideMargin, minClientWidth, std::max(minClientWidth, widest));
        frame.labelWidth = frame.clientWidth - 2 * kSideMargin;
    }
    frame.labelHeight = label->heightForWidth(frame.labelWidth);
    if (frame.labelHeight <= 0)
        frame.labelHeight = label->sizeHint().height();
    label->resize(frame.labelWidth, frame.labelHeight);
    return frame;
}

QRect availableAreaAt(const QRect& near)
{
    QScreen* screen = QGuiApplication::screenAt(near.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect availableArea(const QWidget* window)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void centreOnDesktop(QWidget* window)
{
    const QRect desktop = availableArea(window);
    if (desktop.isEmpty())
        return;
    placeFrame(window, centredOver(frameOf(window), desktop, desktop));
}

void centreOverOwner(QWidget* window, const QWidget* owner)
{
    if (!owner || !owner->isVisible()) {
        centreOnDesktop(window);
        return;
    }
    const QRect over = owner->frameGeometry();
    placeFrame(window, centredOver(frameOf(window), over, availableAreaAt(over)));
}

void keepOnScreen(QWidget* window)
{
    placeFrame(window, fitInto(frameOf(window), availableAreaAt(frameOf(window))));
}

} // namespace ultrik2
