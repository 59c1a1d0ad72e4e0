#include "core/protocol/DeviceLink.h"

#include "core/protocol/DeviceJobLink.h"
#include "core/protocol/Exchanges.h"
#include "core/protocol/Messages.h"

#include <QByteArray>

#include <algorithm>
#include <thread>

Q_LOGGING_CATEGORY(lcDeviceLink, "ultrik2.device.link", QtInfoMsg)

namespace ultrik2 {

namespace {

QByteArray hex(Bytes bytes)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())).toHex(' ');
}

} // namespace

LinkTime& steadyLinkTime()
{
    struct Steady final : LinkTime {
        Deadline now() const override { return LinkClock::now(); }
    };
    static Steady steady;
    return steady;
}

DeviceLink::DeviceLink(Transport& transport, LinkEnvironment environment)
    : transport_(transport)
    , env_(std::move(environment))
    , generator_(static_cast<std::mt19937::result_type>(std::chrono::system_clock::now().time_since_epoch().count()))
{
    if (!env_.localTime)
        env_.localTime = [] { return QDateTime::currentDateTime(); };
    if (!env_.sleep)
        env_.sleep = [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); };
    if (!env_.time)
        env_.time = &steadyLinkTime();
    if (!env_.random)
        env_.random = [this] { return static_cast<std::uint32_t>(generator_()); };
}

bool DeviceLink::openDevicePort(const QString& portName)
{
    return transport_.open(portName);
}

void DeviceLink::closeDevicePort()
{
    transport_.close();
}

void DeviceLink::failPort()
{
    qCDebug(lcDeviceLink).noquote() << "port failed:" << transport_.portName();
    transport_.close();
}

bool DeviceLink::sendFrame(Bytes frame)
{
    lastReception_ = Reception::TimedOut;
    if (!transport_.isOpen()) {
        lastReception_ = Reception::PortFailed;
        return false;
    }
    transport_.clearInput();
    qCDebug(lcDeviceLink).noquote() << "tx" << transport_.portName() << hex(frame);
    if (!transport_.write(frame)) {
        lastReception_ = Reception::PortFailed;
        failPort();
        return false;
    }
    return true;
}

bool DeviceLink::isStale(Bytes frame, std::uint8_t command)
{
    // Only a whole, intact frame can be told to belong to another request.
    const ResponseCheck check = validateResponse(frame, sequenceNumber_, command);
    if (check != ResponseCheck::WrongSequence && check != ResponseCheck::WrongCommand)
        return false;
    if (!frame::checksumHolds(frame))
        return false;
    if (check == ResponseCheck::WrongSequence) {
        // Earlier requests carry the numbers just behind the counter; one ahead of it is no echo at all.
        const auto behind = std::uint8_t(sequenceNumber_ - frame[frame::kOffsetSequence]);
        if (behind == 0 || behind > kStaleSequenceWindow)
            return false;
    }
    lastCheck_ = check;
    ++staleDropped_;
    qCDebug(lcDeviceLink).noquote() << "rx stale, dropped" << transport_.portName() << hex(frame);
    return true;
}

DeviceLink::Reception DeviceLink::receive(Deadline deadline, std::optional<std::uint8_t> command)
{
    using State = FrameAssembler::State;
    assembler_.reset();
    State state = State::NeedMore;
    bool dropping = false;
    // Bytes that began no frame: the rest of an earlier answer whose start was cleared with the
    // input, still arriving in pieces. They are skipped and the wait goes on for a frame after
    // them, so that such a tail cannot refuse every try at once while the next answer's pieces
    // keep it coming; the first of them are refused at the deadline if nothing better came.
    std::array<std::uint8_t, frame::kHeaderSize> noise{};
    std::size_t noiseLength = 0;
    for (;;) {
        for (;;) {
            // A stale answer is taken off the front; bytes that came with it are looked at next.
            if (command && state == State::Complete && isStale(assembler_.frame(), *command)) {
                state = assembler_.takeFrame();
            } else if (state == State::BadSync) {
                if (noiseLength == 0) {
                    const Bytes bad = assembler_.buffered();
                    noiseLength = std::min(bad.size(), noise.size());
                    std::copy_n(bad.begin(), noiseLength, noise.begin());
                }
                state = assembler_.skipToSync();
            } else {
                break;
            }
        }
        if (state == State::Complete) {
            const Bytes delivery = assembler_.frame();
            rxLength_ = static_cast<std::uint16_t>(std::min(delivery.size(), rxBuffer_.size()));
            std::copy_n(delivery.begin(), rxLength_, rxBuffer_.begin());
            qCDebug(lcDeviceLink).noquote() << "rx" << transport_.portName() << hex(response());
            return Reception::Delivered;
        }
        if (state == State::Oversize && !dropping) {
            qCDebug(lcDeviceLink).noquote() << "rx dropped, announced" << assembler_.expectedSize() << "bytes";
            dropping = true;
        }
        const ReadResult r = transport_.read(readBuffer_, deadline);
        if (r.status == ReadStatus::Failed)
            return Reception::PortFailed;
        // An empty read past the deadline ends the wait like a time-out.
        if (r.status == ReadStatus::TimedOut || (r.count == 0 && env_.time->now() >= deadline))
            break;
        if (dropping)
            continue;
        state = assembler_.feed(Bytes(readBuffer_.data(), std::min(r.count, readBuffer_.size())));
    }
    // Part of a frame came and the rest did not: the length test refuses this short delivery; bytes
    // that began no frame at all are refused by the sync test.
    const Bytes partial = !dropping && !assembler_.buffered().empty() ? assembler_.buffered()
                                                                      : Bytes(noise.data(), noiseLength);
    if (partial.empty())
        return Reception::TimedOut;
    rxLength_ = static_cast<std::uint16_t>(std::min(partial.size(), rxBuffer_.size()));
    std::copy_n(partial.begin(), rxLength_, rxBuffer_.begin());
    qCDebug(lcDeviceLink).noquote() << "rx short" << transport_.portName() << hex(response());
    return Reception::Delivered;
}

bool DeviceLink::waitForResponse()
{
    lastCheck_ = ResponseCheck::NoDelivery;
    lastReception_ = receive(env_.time->now() + kResponseWait, std::nullopt);
    if (lastReception_ == Reception::PortFailed)
        failPort();
    return lastReception_ == Reception::Delivered;
}

WaitOutcome DeviceLink::waitForResponseOrStop(const std::atomic<bool>* stopRequest)
{
    const bool came = waitForResponse();
    if (stopRequest && stopRequest->load(std::memory_order_acquire))
        return WaitOutcome::Stopped;
    return came ? WaitOutcome::Response : WaitOutcome::TimedOut;
}

WaitOutcome DeviceLink::waitForAnswerOrStop(std::uint8_t command, const std::atomic<bool>* stopRequest)
{
    lastCheck_ = ResponseCheck::NoDelivery;
    lastReception_ = receive(env_.time->now() + kResponseWait, command);
    if (lastReception_ == Reception::PortFailed)
        failPort();
    if (stopRequest && stopRequest->load(std::memory_order_acquire))
        return WaitOutcome::Stopped;
    return lastReception_ == Reception::Delivered ? WaitOutcome::Response : WaitOutcome::TimedOut;
}

bool DeviceLink::validate(std::uint8_t command)
{
    lastCheck_ = validateResponse(response(), sequenceNumber_, command);
    if (lastCheck_ != ResponseCheck::Valid)
        return false;
    ++sequenceNumber_;
    return true;
}

SessionOutcome DeviceLink::exchangeWithTries(Bytes request, std::uint8_t command, const std::atomic<bool>* stopRequest)
{
    const auto stopped = [stopRequest] { return stopRequest && stopRequest->load(std::memory_order_acquire); };
    lastTries_ = 0;
    for (int t = 0; t < kExchangeTries; ++t) {
        // A worker that is stopping tries no further.
        if (t > 0 && shuttingDown())
            return SessionOutcome::Failure;
        ++lastTries_;
        if (!sendFrame(request)) {
            // A broken port ends the exchange; the window's stop request still names the cause.
            return stopped() ? SessionOutcome::Stopped : SessionOutcome::Failure;
        }
        const WaitOutcome r = waitForAnswerOrStop(command, stopRequest);
        if (r == WaitOutcome::Stopped)
            return SessionOutcome::Stopped;
        if (r == WaitOutcome::TimedOut) {
            if (lastReception_ == Reception::PortFailed)
                return SessionOutcome::Failure;
            continue;
        }
        if (validate(command))
            return SessionOutcome::Success;
    }
    return SessionOutcome::Failure;
}

// Without a job: the link's own port name and no stop request, the same exchanges a job runs.
std::optional<InstrumentId> DeviceLink::identifyInstrument(const QString& portName)
{
    DeviceJobLink link(*this, portName, nullptr);
    return ultrik2::identifyInstrument(link, portName);
}

bool DeviceLink::setInstrumentClock(const QString& portName)
{
    DeviceJobLink link(*this, portName, nullptr);
    return ultrik2::setInstrumentClock(link);
}

bool DeviceLink::exchangeMaterials(const QString& portName, MutableBytes frame, std::size_t totalLength)
{
    DeviceJobLink link(*this, portName, nullptr);
    return ultrik2::exchangeMaterials(link, frame, totalLength);
}

bool DeviceLink::writeMaterialsWithRetry(const QString& portName, MutableBytes frame, std::size_t totalLength)
{
    DeviceJobLink link(*this, portName, nullptr);
    return ultrik2::writeMaterialsWithRetry(link, frame, totalLength);
}

bool DeviceLink::sleep(std::chrono::milliseconds duration, const std::atomic<bool>* stopRequest)
{
    if (!stopRequest) {
        env_.sleep(duration);
        return !shuttingDown();
    }
    // A job's stop request wakes no one: the sleep goes in slices and looks at it after each.
    constexpr std::chrono::milliseconds slice{20};
    for (;;) {
        if (shuttingDown() || stopRequest->load(std::memory_order_acquire))
            return false;
        if (duration <= std::chrono::milliseconds::zero())
            return true;
        const std::chrono::milliseconds step = std::min(duration, slice);
        env_.sleep(step);
        duration -= step;
    }
}

SessionOutcome DeviceLink::exchangeSessionFrame(MutableBytes frame, std::size_t totalLength,
                                                const std::atomic<bool>* stopRequest)
{
    // A prepared length outside the frame or above 4096 bytes is never sent.
    if (!frame::stampRequest(frame, totalLength, sequenceNumber_))
        return SessionOutcome::Failure;
    const std::uint8_t command = frame[frame::kOffsetCommand];
    return exchangeWithTries(Bytes(frame.data(), totalLength), command, stopRequest);
}

} // namespace ultrik2
