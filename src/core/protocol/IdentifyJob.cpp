/*
 * Runs the identify exchange on the job's own port, keeps the result for identity() and reports
 * it, or nothing, through finished.
 */
#include "core/protocol/IdentifyJob.h"

#include "core/protocol/Exchanges.h"

namespace ultrik2 {

IdentifyJob::IdentifyJob(QString port, QObject* parent)
    : QObject(parent)
    , port_(std::move(port))
{
}

void IdentifyJob::run(JobLink& link)
{
    identity_ = identifyInstrument(link, port_);
    emit finished(identity_);
}

} // namespace ultrik2
