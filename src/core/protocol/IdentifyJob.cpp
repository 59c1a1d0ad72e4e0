#include "core/protocol/IdentifyJob.h"

namespace ultrik2 {

IdentifyJob::IdentifyJob(QString port, QObject* parent)
    : QObject(parent)
    , port_(std::move(port))
{
}

void IdentifyJob::run(JobLink& link)
{
    identity_ = link.deviceLink().identifyInstrument(port_);
    emit finished(identity_);
}

} // namespace ultrik2
