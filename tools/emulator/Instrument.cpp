/*
 * Answers one checked request per call. handle reads the frame header, sends it to the handler for
 * its command, and gets back encoded bytes with a log note, or empty bytes for no reply. The
 * constructor loads the default material table, gives the archive a copy of every entry's names
 * and coefficients, and builds the screen from the seed, serial and model. The table is kept, so
 * accepted materials writes change later reads. Clock requests and materials writes also add a
 * line to the record file.
 */
#include "Instrument.h"

#include "core/common/Win1251.h"
#include "core/materials/MaterialBlock.h"
#include "core/materials/MaterialDefaults.h"
#include "core/protocol/Frame.h"
#include "core/protocol/Messages.h"

#include <algorithm>
#include <array>

namespace ultrik2::emulator {

namespace {

// The size of one archive record; it is reported in the archive information and bounds every
// piece.
constexpr std::uint16_t kRecordSize = 32020;
// The status sent back with a piece that cannot be served; such a piece carries no data.
constexpr std::uint8_t kPieceRefused = 0;

} // namespace

Instrument::Instrument(const Options& options, std::FILE* record)
    : options_(options)
    , record_(record)
    , materials_(std::make_unique<MaterialTable>())
{
    // The defaults are loaded before the copy, so the archive's cells name the default materials.
    loadMaterialDefaults(*materials_);
    std::vector<ArchiveMaterial> cellMaterials;
    for (const MaterialEntry& e : materials_->entries)
        cellMaterials.push_back({e.nameRu, e.nameEn, e.coefficients});
    archive_ = std::make_unique<Archive>(options.usedCells, options.seed, std::move(cellMaterials));
    screen_ = std::make_unique<Screen>(options.seed, options.serial, options.model, options.stillScreen);
}

Instrument::~Instrument() = default;

Answer Instrument::handle(Bytes request)
{
    const std::optional<FrameHeader> header = decodeFrameHeader(request);
    if (!header)
        return {{}, "request too short"};
    switch (header->command) {
    case cmdIdentify: return identify(header->sequence);
    case cmdSetClock: return setClock(request, header->sequence);
    case cmdMaterials: return materials(request, header->sequence);
    case cmdArchive: return archiveRequest(request, header->sequence);
    case cmdScreenImage: return screenPiece(request, header->sequence);
    default: return {{}, "unknown command"};
    }
}

Answer Instrument::identify(std::uint8_t sequence)
{
    return {encodeIdentifyAnswer(sequence, {options_.identifyStatus, options_.model, options_.serial}), "identify"};
}

Answer Instrument::setClock(Bytes request, std::uint8_t sequence)
{
    const std::optional<frame::ClockFields> t = decodeClockRequest(request);
    if (!t)
        return {{}, "clock request too short"};
    // The year is printed as its offset from 2000, so 2024 prints as 24. The flush makes each line
    // show up in the file at once.
    std::fprintf(record_, "clock year=%u month=%u day=%u hour=%u minute=%u second=%u status=%u\n",
                 unsigned(t->year - 2000), unsigned(t->month), unsigned(t->day), unsigned(t->hour), unsigned(t->minute),
                 unsigned(t->second), unsigned(options_.clockStatus));
    std::fflush(record_);
    return {encodeStatusAnswer(sequence, cmdSetClock, options_.clockStatus), "clock"};
}

Answer Instrument::materials(Bytes request, std::uint8_t sequence)
{
    const std::optional<MaterialsRequest> asked = decodeMaterialsRequest(request);
    if (!asked)
        return {{}, "unknown materials request"};
    // A read returns the whole current table, written changes included, with the configured read
    // status.
    if (!asked->write) {
        const QByteArray block = encodeMaterialBlock(*materials_);
        return {encodeMaterialsReadAnswer(sequence, options_.materialsReadStatus,
                                          Bytes(reinterpret_cast<const std::uint8_t*>(block.constData()),
                                                std::size_t(block.size()))),
                "materials read"};
    }

    // Each write takes the next configured status, and the last one repeats. With statuses {a, b},
    // write 1 gets a and every later write gets b.
    const std::size_t index = std::min(writesSeen_++, options_.writeStatuses.size() - 1);
    std::uint8_t status = options_.writeStatuses[index];
    // A block of the wrong size is refused whatever status is configured. The table changes only
    // when the chosen status decodes as Written.
    if (asked->block.size() != frame::kMaterialsBlockSize)
        status = kMaterialsWriteRefused;
    else if (materialsWriteStatus(status) == MaterialsWriteStatus::Written)
        applyMaterialBlock(*materials_, asked->block, kMaterialWriteBlock);

    // Records the English names of the user materials after the write, joined by '|', so a test
    // can see what was stored.
    QStringList names;
    for (std::size_t u = 0; u < kUserMaterialCount; ++u)
        names << materials_->entries[kFirstUserMaterial + u].nameEn;
    std::fprintf(record_, "materials-write status=%u length=%zu stored=%d names=%s\n", unsigned(status), request.size(),
                 status == kMaterialsWritten ? 1 : 0, names.join(u'|').toUtf8().constData());
    std::fflush(record_);
    return {encodeStatusAnswer(sequence, cmdMaterials, status), "materials write"};
}

Answer Instrument::archiveRequest(Bytes request, std::uint8_t sequence)
{
    using Kind = ArchiveRequest::Kind;
    const std::optional<ArchiveRequest> asked = decodeArchiveRequest(request);
    if (!asked)
        return {{}, "unknown archive request"};
    if (asked->kind == Kind::Information) {
        ArchiveInformation info;
        // The archive count and the used count are both the number of used cells.
        const auto used = std::uint16_t(archive_->usedCells().size());
        info.capacity = kArchiveCapacity;
        info.archiveCount = used;
        info.usedCount = used;
        info.recordSize = kRecordSize;
        info.maxPiece = std::uint16_t(options_.largestPiece);
        info.usedBitmap = archive_->bitmap();
        return {encodeArchiveInformation(sequence, info), "archive information"};
    }
    if (asked->kind == Kind::End)
        return {encodeStatusAnswer(sequence, cmdArchive, 0), "archive end"};

    ArchivePiece piece{kPieceRefused, asked->cell, asked->offset, asked->count, {}};
    // For example, offset 32000 with count 20 fits and count 21 does not; count 0 never fits. A
    // piece that does not fit, or a cell that is not used, still gets an answer, with status 0 and
    // no data.
    const bool fits = piece.count >= 1 && piece.count <= options_.largestPiece
                      && std::size_t(piece.offset) + piece.count <= kRecordSize;
    const auto record = fits ? archive_->record(piece.cell) : std::span<const std::uint8_t>{};
    if (record.empty())
        return {encodeArchivePiece(sequence, piece), "archive piece refused"};
    piece.status = archive_piece::statusPiece;
    // The data is a view into the archive's record for that cell.
    piece.data = record.subspan(piece.offset, piece.count);
    return {encodeArchivePiece(sequence, piece), "archive piece"};
}

Answer Instrument::screenPiece(Bytes request, std::uint8_t sequence)
{
    const std::optional<std::uint32_t> start = decodeScreenImageRequest(request);
    // A request that cannot be decoded, or a start beyond the screen, gets no answer at all.
    const auto piece = start ? screen_->piece(*start) : std::nullopt;
    if (!piece || piece->empty())
        return {{}, "screen piece outside the screen"};
    return {encodeScreenAnswer(sequence, *piece), "screen piece"};
}

} // namespace ultrik2::emulator
