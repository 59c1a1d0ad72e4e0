/*
 * Runs one discovery pass. It asks the lister for candidates once, identifies each port in order
 * and packs each answering instrument into the table. An unstopped result goes to the list update
 * before finished is emitted.
 */
#include "device/DiscoveryJob.h"

#include "core/protocol/IdentifyJob.h"

namespace ultrik2 {

DiscoveryJob::DiscoveryJob(PortLister candidates, ListUpdate updateList)
    : candidates_(std::move(candidates))
    , updateList_(std::move(updateList))
{
}

void DiscoveryJob::run(JobLink& link)
{
    const auto stopped = [&] { return stopRequested() || link.shuttingDown(); };
    const QStringList candidates = candidates_ ? candidates_() : QStringList();
    DiscoveryResult result;
    for (const QString& port : candidates) {
        // Checked before each port, so a stop ends the pass between identifies.
        if (std::size_t(result.deviceCount) >= kMaxDevices || stopped())
            break;
        IdentifyJob identify(port);
        identify.run(link);
        // A port that gives no identity adds no entry, so entries stay contiguous from 0.
        if (const std::optional<InstrumentId>& identity = identify.identity())
            result.devices[result.deviceCount++] = DeviceEntry{true, port, *identity};
    }
    // A pass cut short would have the list report the instruments after the stop as gone.
    result.stopped = stopped();
    if (!result.stopped && updateList_)
        updateList_(result);
    emit finished(result);
}

} // namespace ultrik2
