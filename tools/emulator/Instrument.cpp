#include "Instrument.h"

#include "core/common/Win1251.h"
#include "core/materials/MaterialBlock.h"
#include "core/materials/MaterialDefaults.h"
#include "core/protocol/Frame.h"

#include <algorithm>
#include <array>

namespace ultrik2::emulator {

namespace {

constexpr std::uint16_t kRecordSize = 32020;
constexpr std::uint8_t kPieceStatus = 6;
constexpr std::uint8_t kPieceRefused = 0;
constexpr std::uint8_t kWriteRefused = 3;

std::uint8_t sequenceOf(Bytes request)
{
    return request[frame::kOffsetSequence];
}

std::uint8_t argument(Bytes request, std::size_t offset)
{
    return offset < request.size() ? request[offset] : 0;
}

std::uint16_t argument16(Bytes request, std::size_t offset)
{
    return readLE<std::uint16_t>(request, offset).value_or(0);
}

Answer respond(Bytes request, std::uint8_t status, Bytes payload, std::string what)
{
    const std::uint8_t command = request[frame::kOffsetCommand];
    return {frame::makeResponse(sequenceOf(request), command, status, payload), std::move(what)};
}

} // namespace

Instrument::Instrument(const Options& options, std::FILE* record)
    : options_(options)
    , record_(record)
    , materials_(std::make_unique<MaterialTable>())
{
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
    switch (request[frame::kOffsetCommand]) {
    case cmdIdentify: return identify(request);
    case cmdSetClock: return setClock(request);
    case cmdMaterials: return materials(request);
    case cmdArchive: return archiveRequest(request);
    case cmdScreenImage: return screenPiece(request);
    default: return {{}, "unknown command"};
    }
}

Answer Instrument::identify(Bytes request)
{
    std::array<std::uint8_t, 3> payload{options_.model};
    storeLE<std::uint16_t>(payload.data() + 1, options_.serial);
    return respond(request, options_.identifyStatus, payload, "identify");
}

Answer Instrument::setClock(Bytes request)
{
    std::fprintf(record_, "clock year=%u month=%u day=%u hour=%u minute=%u second=%u status=%u\n", argument(request, 6),
                 argument(request, 7), argument(request, 8), argument(request, 9), argument(request, 10),
                 argument(request, 11), unsigned(options_.clockStatus));
    std::fflush(record_);
    return respond(request, options_.clockStatus, {}, "clock");
}

Answer Instrument::materials(Bytes request)
{
    const std::uint8_t sub = argument(request, frame::kOffsetParameter);
    if (sub == frame::kMaterialsRead) {
        const QByteArray block = encodeMaterialBlock(*materials_);
        return respond(request, options_.materialsReadStatus,
                       Bytes(reinterpret_cast<const std::uint8_t*>(block.constData()), std::size_t(block.size())),
                       "materials read");
    }
    if (sub != frame::kMaterialsWrite)
        return {{}, "unknown materials request"};

    const std::size_t index = std::min(writesSeen_++, options_.writeStatuses.size() - 1);
    std::uint8_t status = options_.writeStatuses[index];
    if (request.size() != frame::kMaterialsWriteRequestSize)
        status = kWriteRefused;
    else if (status == 1)
        applyMaterialBlock(*materials_, request.subspan(frame::kMaterialsBlockOffset, frame::kMaterialsBlockSize),
                           kMaterialWriteBlock);

    QStringList names;
    for (std::size_t u = 0; u < kUserMaterialCount; ++u)
        names << materials_->entries[kFirstUserMaterial + u].nameEn;
    std::fprintf(record_, "materials-write status=%u length=%zu stored=%d names=%s\n", unsigned(status), request.size(),
                 status == 1 ? 1 : 0, names.join(u'|').toUtf8().constData());
    std::fflush(record_);
    return respond(request, status, {}, "materials write");
}

Answer Instrument::archiveRequest(Bytes request)
{
    const std::uint8_t sub = argument(request, frame::kOffsetParameter);
    if (sub == frame::kArchiveInformation) {
        // Bytes 8.. of the answer: capacity, cell count, used cells, record size, largest piece, bitmap.
        std::array<std::uint8_t, 1 + 10 + kUsedCellBitmapSize> payload{};
        const auto used = std::uint16_t(archive_->usedCells().size());
        storeLE<std::uint16_t>(&payload[1], kArchiveCapacity);
        storeLE<std::uint16_t>(&payload[3], used);
        storeLE<std::uint16_t>(&payload[5], used);
        storeLE<std::uint16_t>(&payload[7], kRecordSize);
        storeLE<std::uint16_t>(&payload[9], std::uint16_t(options_.largestPiece));
        const auto map = archive_->bitmap();
        std::copy(map.begin(), map.end(), payload.begin() + 11);
        return respond(request, 0, payload, "archive information");
    }
    if (sub == frame::kArchiveEnd)
        return respond(request, 0, {}, "archive end");
    if (sub != frame::kArchivePiece)
        return {{}, "unknown archive request"};

    const std::uint16_t cell = argument16(request, 7);
    const std::uint16_t offset = argument16(request, 9);
    const std::uint16_t count = argument16(request, 11);
    std::vector<std::uint8_t>& payload = scratch_;
    payload.resize(6 + std::size_t(count));
    storeLE<std::uint16_t>(&payload[0], cell);
    storeLE<std::uint16_t>(&payload[2], offset);
    storeLE<std::uint16_t>(&payload[4], count);
    const bool fits = count >= 1 && count <= options_.largestPiece && std::size_t(offset) + count <= kRecordSize;
    const auto record = fits ? archive_->record(cell) : std::span<const std::uint8_t>{};
    if (record.empty()) {
        payload.resize(6);
        return respond(request, kPieceRefused, payload, "archive piece refused");
    }
    std::copy_n(record.begin() + offset, count, payload.begin() + 6);
    return respond(request, kPieceStatus, payload, "archive piece");
}

Answer Instrument::screenPiece(Bytes request)
{
    const std::uint32_t start = argument(request, 6) | (argument(request, 7) << 8) | (argument(request, 8) << 16);
    const auto piece = screen_->piece(start);
    if (!piece || piece->empty())
        return {{}, "screen piece outside the screen"};
    // The encoding starts at frame byte 6, where a response's status byte lies.
    return respond(request, piece->front(), Bytes(*piece).subspan(1), "screen piece");
}

} // namespace ultrik2::emulator
