#include "core/protocol/ClockJob.h"

namespace ultrik2 {

void ClockJob::run(JobLink& link)
{
    emit finished(link.deviceLink().setInstrumentClock(link.portName()));
}

} // namespace ultrik2
