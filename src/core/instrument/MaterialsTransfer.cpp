/*
 * Carries out a read, write or update of the instrument's material table as a chain of
 * MaterialsJob exchanges, each submitted through InstrumentAccess to the instrument named at the
 * start. onJobFinished moves the chain on by `step_`. A Read ends the operation or, for an update,
 * applies the change and goes on to Write. A Write ends a plain write or goes on to ReadBack,
 * which compares what was read with what was written. Only one job is pending at a time. The
 * discovery hold taken in `start` is released in `finish` unless a `finished` receiver has already
 * started another operation.
 */
#include "core/instrument/MaterialsTransfer.h"

#include "core/materials/MaterialBlock.h"
#include "core/protocol/Frame.h"
#include "core/protocol/Messages.h"

#include <cstring>

namespace ultrik2 {

namespace {

// A failed exchange gives nothing without decoding; otherwise the answer frame is decoded, then
// its block.
std::optional<MaterialTable> tableOfAnswer(bool ok, const std::vector<std::uint8_t>& frame)
{
    // An answer too short for the whole block counts as a failed read.
    const std::optional<MaterialsReadAnswer> read = ok ? decodeMaterialsReadAnswer(frame) : std::nullopt;
    auto table = read ? decodeMaterialBlock(read->block) : std::nullopt;
    if (table)
        table->loaded = 1;
    return table;
}

// Encodes the table in the write form (names of the user materials only) and wraps it in the write
// request frame.
std::vector<std::uint8_t> writeRequest(const MaterialTable& table)
{
    const QByteArray block = encodeMaterialWriteBlock(table);
    return frame::makeMaterialsWriteRequest(
        Bytes(reinterpret_cast<const std::uint8_t*>(block.constData()), std::size_t(block.size())));
}

// A name as the write form carries it.
QString sentName(const QString& name)
{
    // Cut to as many characters as a write-form slot holds, so it compares equal to what the
    // instrument can store.
    return name.left(int(kShortNameLength));
}

} // namespace

// Both tables are compared material by material, and the first difference found is the one
// returned, counted from 1.
int firstMaterialNotAsWritten(const MaterialTable& written, const MaterialTable& readBack)
{
    for (std::size_t m = 0; m < kMaterialCount; ++m) {
        const MaterialEntry& w = written.entries[m];
        const MaterialEntry& r = readBack.entries[m];
        // Bit for bit: a negative zero or a NaN pattern travels as it is.
        if (std::memcmp(w.coefficients.data(), r.coefficients.data(), sizeof w.coefficients) != 0)
            return int(m) + 1;
        // Materials before kFirstUserMaterial send no names in the write form, so their read-back
        // names are not compared.
        const bool named = m >= kFirstUserMaterial;
        if (named && (sentName(w.nameRu) != r.nameRu || sentName(w.nameEn) != r.nameEn))
            return int(m) + 1;
    }
    return 0;
}

MaterialsTransfer::MaterialsTransfer(InstrumentAccess& access, QObject* parent)
    : QObject(parent)
    , access_(access)
{
}

MaterialsTransfer::~MaterialsTransfer()
{
    // An exchange still under way reports to nobody.
    if (job_)
        job_->disconnect(this);
}

// An existing hold is kept rather than taken again; this is the case when a `finished` receiver
// starts the next operation before `finish` checks `busy`.
void MaterialsTransfer::start(MaterialsTransferOutcome::Operation operation, InstrumentId instrument)
{
    operation_ = operation;
    instrument_ = instrument;
    if (!discoveryHold_.held())
        discoveryHold_ = access_.holdDiscovery();
}

bool MaterialsTransfer::read(InstrumentId instrument)
{
    if (busy())
        return false;
    start(MaterialsTransferOutcome::Operation::Read, instrument);
    exchange(Step::Read);
    return true;
}

bool MaterialsTransfer::write(InstrumentId instrument, const MaterialTable& table)
{
    if (busy())
        return false;
    start(MaterialsTransferOutcome::Operation::Write, instrument);
    // Stored before `exchange`, because writeRequest encodes `table_`.
    table_ = table;
    exchange(Step::Write);
    return true;
}

bool MaterialsTransfer::update(InstrumentId instrument, Change change)
{
    if (busy())
        return false;
    start(MaterialsTransferOutcome::Operation::Update, instrument);
    // An update always begins with a read; the change is applied once that read's answer arrives.
    change_ = std::move(change);
    exchange(Step::Read);
    return true;
}

void MaterialsTransfer::exchange(Step step)
{
    step_ = step;
    const bool writing = step == Step::Write;
    // A read-back uses the same read request as a plain read.
    job_ = std::make_shared<MaterialsJob>(writing ? MaterialsJob::Kind::Write : MaterialsJob::Kind::Read,
                                          writing ? writeRequest(table_) : frame::makeMaterialsReadRequest());
    // Connected before the job is submitted, so its `finished` reaches onJobFinished.
    connect(job_.get(), &MaterialsJob::finished, this, &MaterialsTransfer::onJobFinished);
    emit stepStarted(step);
    access_.submit(job_, instrument_);
}

void MaterialsTransfer::onJobFinished(MaterialsJob::Kind kind, bool ok, const std::vector<std::uint8_t>& answer)
{
    // One answer per request: anything else is not ours to handle.
    if (!job_ || kind != job_->kind())
        return;
    // The job is dropped before the next step, so `exchange` can replace it and pendingJob is null
    // while `finished` receivers run.
    job_->disconnect(this);
    job_.reset();

    using Status = MaterialsTransferOutcome::Status;
    using Operation = MaterialsTransferOutcome::Operation;
    switch (step_) {
    case Step::Read: {
        const auto read = tableOfAnswer(ok, answer);
        if (!read)
            return finish(Status::ReadFailed);
        table_ = *read;
        if (*operation_ == Operation::Read)
            return finish(Status::Done);
        // The change works on the freshly read table, and `loaded` is forced to 1 whatever the
        // change returns.
        table_ = change_(table_);
        table_.loaded = 1;
        return exchange(Step::Write);
    }
    case Step::Write:
        // A write is judged only by `ok`, with no answer decoded.
        if (!ok)
            return finish(Status::WriteFailed);
        if (*operation_ == Operation::Write)
            return finish(Status::Done);
        return exchange(Step::ReadBack);
    case Step::ReadBack: {
        const auto back = tableOfAnswer(ok, answer);
        if (!back)
            return finish(Status::ReadBackFailed);
        const int differing = firstMaterialNotAsWritten(table_, *back);
        // For example, if material 27's coefficients came back different, the outcome is Differs
        // with differingMaterial 27.
        return finish(differing ? Status::Differs : Status::Done, differing);
    }
    }
}

void MaterialsTransfer::finish(MaterialsTransferOutcome::Status status, int differingMaterial)
{
    // The outcome is built before `operation_` is reset, because it dereferences it.
    const MaterialsTransferOutcome outcome{*operation_, status, table_, differingMaterial};
    operation_.reset();
    // Releases the change function and whatever it captured.
    change_ = nullptr;
    emit finished(outcome);
    // A receiver may have started the next operation, which keeps discovery held.
    if (!busy())
        discoveryHold_.release();
}

} // namespace ultrik2
