/*
 * Runs the materials read or write exchange on a copy of the stored request and reports the
 * outcome with the link's answer frame.
 */
#include "core/protocol/MaterialsJob.h"

#include "core/protocol/Exchanges.h"

namespace ultrik2 {

MaterialsJob::MaterialsJob(Kind kind, std::vector<std::uint8_t> request, QObject* parent)
    : QObject(parent)
    , kind_(kind)
    , request_(std::move(request))
{
}

void MaterialsJob::run(JobLink& link)
{
    std::vector<std::uint8_t> frame = request_;
    const bool ok = kind_ == Kind::Read ? exchangeMaterials(link, frame, frame.size())
                                        : writeMaterialsWithRetry(link, frame, frame.size());
    std::vector<std::uint8_t> answer;
    // The answer is copied out of the link's response only when the exchange succeeded, so a
    // failure always reports it empty.
    if (ok) {
        const Bytes r = link.response();
        answer.assign(r.begin(), r.end());
    }
    emit finished(kind_, ok, answer);
}

} // namespace ultrik2
