/*
 * Runs one clock exchange over the link and emits its result as `finished`.
 */
#include "core/protocol/ClockJob.h"

#include "core/protocol/Exchanges.h"

namespace ultrik2 {

void ClockJob::run(JobLink& link)
{
    emit finished(setInstrumentClock(link));
}

} // namespace ultrik2
