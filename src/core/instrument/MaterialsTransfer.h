#pragma once
// The instrument's material table moved as a use case: read it, write a table, or update it (read
// it, change it, write the change, read it back and compare). Used alike by the materials editor,
// the calibration's write of one material and the command-line tool; they only present it.
//
// One operation at a time, aimed at the instrument its caller names: its exchanges reach that
// instrument or none. Discovery is held from the start of an operation until its `finished`
// receivers have returned (an editor's message is closed by then), or on through an operation
// they start in turn.

#include "core/materials/MaterialTable.h"
#include "core/protocol/MaterialsJob.h"

#include "core/instrument/InstrumentAccess.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ultrik2 {

struct MaterialsTransferOutcome {
    enum class Operation : std::uint8_t { Read, Write, Update };
    enum class Status : std::uint8_t {
        Done,
        ReadFailed,     // no answer, or one too short for the whole table
        WriteFailed,    // the instrument did not take the table
        ReadBackFailed, // written, but the table could not be read again
        Differs,        // read back, and not what was written
    };
    Operation operation = Operation::Read;
    Status status = Status::ReadFailed;
    // A read: the instrument's table. An update: the table written, as far as it got.
    MaterialTable table;
    // A difference read back: the first material (1-based) that is not as written.
    int differingMaterial = 0;

    bool done() const noexcept { return status == Status::Done; }
};

// Whether `readBack` holds what writing `written` sends: every coefficient bit for bit, and the
// names of the materials whose names travel (26..30) as the write form carries them. The first
// material (1-based) that differs, 0 when none does.
int firstMaterialNotAsWritten(const MaterialTable& written, const MaterialTable& readBack);

class MaterialsTransfer : public QObject {
    Q_OBJECT
public:
    enum class Step : std::uint8_t { Read, Write, ReadBack };
    // The change an update makes to the table read.
    using Change = std::function<MaterialTable(const MaterialTable& read)>;

    explicit MaterialsTransfer(InstrumentAccess& access, QObject* parent = nullptr);
    ~MaterialsTransfer() override;

    // Each returns false, starting nothing, while another operation runs.
    bool read(InstrumentId instrument);
    bool write(InstrumentId instrument, const MaterialTable& table);
    bool update(InstrumentId instrument, Change change);

    bool busy() const noexcept { return operation_.has_value(); }
    // The exchange handed to the worker and not yet answered, nullptr when none.
    const MaterialsJob* pendingJob() const noexcept { return job_.get(); }
    // The job's report: the exchange's kind, whether the instrument answered as it should, and
    // its answer frame. One not awaited (late or stray) is ignored.
    void onJobFinished(ultrik2::MaterialsJob::Kind kind, bool ok, const std::vector<std::uint8_t>& answer);

signals:
    // An exchange starts: the table is read, written or read back.
    void stepStarted(ultrik2::MaterialsTransfer::Step step);
    void finished(const ultrik2::MaterialsTransferOutcome& outcome);

private:
    void start(MaterialsTransferOutcome::Operation operation, InstrumentId instrument);
    void exchange(Step step);
    void finish(MaterialsTransferOutcome::Status status, int differingMaterial = 0);

    InstrumentAccess& access_;
    InstrumentId instrument_; // the operation's
    std::optional<MaterialsTransferOutcome::Operation> operation_;
    Step step_ = Step::Read;
    Change change_;
    MaterialTable table_; // read, or to be written
    std::shared_ptr<MaterialsJob> job_;
    DiscoveryHold discoveryHold_;
};

} // namespace ultrik2
