#include "core/protocol/MaterialsJob.h"

namespace ultrik2 {

MaterialsJob::MaterialsJob(Kind kind, std::vector<std::uint8_t> request, QObject* parent)
    : QObject(parent)
    , kind_(kind)
    , request_(std::move(request))
{
}

void MaterialsJob::run(JobLink& link)
{
    DeviceLink& device = link.deviceLink();
    std::vector<std::uint8_t> frame = request_;
    const bool ok = kind_ == Kind::Read ? device.exchangeMaterials(link.portName(), frame, frame.size())
                                        : device.writeMaterialsWithRetry(link.portName(), frame, frame.size());
    std::vector<std::uint8_t> answer;
    if (ok) {
        const Bytes r = device.response();
        answer.assign(r.begin(), r.end());
    }
    emit finished(kind_, ok, answer);
}

} // namespace ultrik2
