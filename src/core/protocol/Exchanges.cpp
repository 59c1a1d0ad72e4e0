#include "core/protocol/Exchanges.h"

#include "core/protocol/Frame.h"
#include "core/protocol/Messages.h"

#include <chrono>
#include <vector>

namespace ultrik2 {

namespace {

// The local time to send, read early in a second; none when a stop or the shutdown came first.
std::optional<frame::ClockFields> clockReading(JobLink& link)
{
    // Sleep to the next second instead of spinning: the reading used has at most 150 ms.
    for (;;) {
        if (link.shuttingDown())
            return std::nullopt;
        const QDateTime now = link.localTime();
        const int ms = now.time().msec();
        if (ms <= kClockLatestMs) {
            const QDate d = now.date();
            const QTime t = now.time();
            return frame::ClockFields{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
        }
        if (!link.sleep(std::chrono::milliseconds(1000 - ms)))
            return std::nullopt;
    }
}

} // namespace

std::optional<InstrumentId> identifyInstrument(JobLink& link, const QString& portName)
{
    if (!link.openPortNamed(portName))
        return std::nullopt;
    std::vector<std::uint8_t> request = frame::makeIdentifyRequest();
    std::optional<InstrumentId> identity;
    if (link.exchange(request, request.size()) == SessionOutcome::Success)
        if (const std::optional<IdentifyAnswer> answer = decodeIdentifyAnswer(link.response()))
            identity = InstrumentId::fromModelByte(answer->model, answer->serial);
    link.closePort();
    return identity;
}

bool setInstrumentClock(JobLink& link)
{
    if (!link.openPort())
        return false;
    bool set = false;
    if (const std::optional<frame::ClockFields> reading = clockReading(link)) {
        std::vector<std::uint8_t> request = frame::makeClockRequest(*reading);
        // A refusing status ends the exchange at once: no further try.
        set = link.exchange(request, request.size()) == SessionOutcome::Success
              && clockStatusAccepted(decodeAnswerStatus(link.response()).value_or(kClockRefused));
    }
    link.closePort();
    return set;
}

bool exchangeMaterials(JobLink& link, MutableBytes frame, std::size_t totalLength)
{
    if (!link.openPort())
        return false;
    const bool ok = link.exchange(frame, totalLength) == SessionOutcome::Success
                    && materialsStatusAccepted(decodeAnswerStatus(link.response()).value_or(0xFF));
    link.closePort();
    return ok;
}

bool writeMaterialsWithRetry(JobLink& link, MutableBytes frame, std::size_t totalLength)
{
    for (int attempt = 1; attempt <= kMaterialsWriteAttempts; ++attempt) {
        if (attempt > 1 && link.shuttingDown())
            return false;
        if (!exchangeMaterials(link, frame, totalLength))
            return false;
        const MaterialsWriteStatus s =
            materialsWriteStatus(decodeAnswerStatus(link.response()).value_or(kMaterialsWriteRefused));
        if (s == MaterialsWriteStatus::Written)
            return true;
        if (s == MaterialsWriteStatus::Refused)
            return false;
        // The instrument is busy: a pause, ended by a stop, before the next attempt.
        if (attempt < kMaterialsWriteAttempts
            && !link.sleep(std::chrono::milliseconds(kMaterialsBackoffMinMs + link.random() % kMaterialsBackoffSpanMs)))
            return false;
    }
    return false;
}

} // namespace ultrik2
