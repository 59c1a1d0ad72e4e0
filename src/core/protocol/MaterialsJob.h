#pragma once
// A read or a write of the instrument's material table as a job: one materials exchange on the
// port of its instrument (a write with its further attempts while the instrument is busy),
// reported by `finished` with the answer frame. A stop ends it at its next answer wait or pause
// between write attempts, as failed.

#include "core/protocol/DeviceJob.h"

#include <QObject>

#include <cstdint>
#include <vector>

namespace ultrik2 {

class MaterialsJob : public QObject, public DeviceJob {
    Q_OBJECT
public:
    enum class Kind : std::uint8_t { Read = 1, Write = 2 };

    // `request`: the whole request frame (the link stamps its sequence and checksum).
    MaterialsJob(Kind kind, std::vector<std::uint8_t> request, QObject* parent = nullptr);
    void run(JobLink& link) override;

    Kind kind() const noexcept { return kind_; }
    const std::vector<std::uint8_t>& request() const noexcept { return request_; }

signals:
    // Whether the instrument answered as it should; `answer` is its frame (empty on a failure).
    void finished(ultrik2::MaterialsJob::Kind kind, bool ok, const std::vector<std::uint8_t>& answer);

protected:
    void reportRefusal() override { emit finished(kind(), false, {}); }

private:
    Kind kind_;
    std::vector<std::uint8_t> request_;
};

} // namespace ultrik2
