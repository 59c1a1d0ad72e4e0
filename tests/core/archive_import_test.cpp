// The archive read session and its job against a scripted instrument: the test runs each job the
// session hands over on a scripted link, which answers every exchange with literal frame bytes.
#include "core/project/ProjectStore.h"
#include "core/protocol/Frame.h"
#include "core/protocol/Messages.h"

#include "OutcomePrinters.h"
#include "QtPrinters.h"
#include "ScriptedInstruments.h"
#include "ScriptedJobLink.h"
#include "ScriptedTransport.h"
#include "core/app/MessageLog.h"
#include "core/instrument/ArchiveImport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

using namespace ultrik2;

namespace {

// A checked record of series `key` at `position` of a series of `size`.
MeasurementRecord makeRecord(std::uint32_t key, std::uint8_t position = 1, std::uint8_t size = 1)
{
    MeasurementRecord r;
    RecordWriter w(r);
    w.setSeriesKey(key).setSeriesPosition(position).setSeriesSize(size).setQuantity(0).setResultValue(20.5f);
    w.setDate(20, 4, 2023).setTime(15, 30, 5).setMeasuredTimeUs(25.0f).setMeasuredSpeed(4000.0f);
    const std::array<std::uint16_t, 4> samples{100, 2000, 4095, 7};
    w.setSignal(samples);
    // Checksums are stamped last so that they cover every field written before them.
    // BadRecordsAndKnownSeriesAreLeftOut flips a byte of such a record afterwards to break exactly
    // one of them.
    w.stampChecksums();
    return r;
}

// The instrument's archive as the information and piece answers show it.
struct ScriptedArchive {
    // The defaults form an answer the session accepts. RefusedInformationIsAReadFailure changes
    // one field at a time away from them to show each refusal.
    std::uint16_t capacity = 2000;
    std::uint16_t archiveCount = 0;
    std::optional<std::uint16_t> usedCount; // default: the number of records
    std::uint16_t recordSize = 32020;
    // With pieces of 4000, a record of 32020 bytes takes nine requests: eight of 4000 and a last
    // one of 20.
    std::uint16_t maxPiece = 4000;
    std::uint8_t byte6 = 0;
    std::uint8_t byte7 = 0;
    std::map<int, MeasurementRecord> records;            // 1-based cell number
    std::optional<std::array<std::uint8_t, 250>> bitmap; // default: the bits of `records`

    // The information answer.
    std::vector<std::uint8_t> information() const
    {
        ArchiveInformation info;
        info.status = byte6;
        info.reserved = byte7;
        info.capacity = capacity;
        info.archiveCount = archiveCount;
        info.usedCount = usedCount.value_or(std::uint16_t(records.size()));
        info.recordSize = recordSize;
        info.maxPiece = maxPiece;
        if (bitmap) {
            info.usedBitmap = *bitmap;
        } else {
            // Cell n sets bit (n-1)%8 of byte (n-1)/8, counting from the least significant bit.
            // Cell 9 is bit 0 of byte 1, and cell 2000 is bit 7 of byte 249, the last of the 250
            // bytes.
            for (const auto& [cell, record] : records)
                info.usedBitmap[std::size_t(cell - 1) / 8] |= std::uint8_t(1u << ((cell - 1) % 8));
        }
        // Encoded with sequence 0. The link-clock test patches in the request's sequence byte and
        // stamps the checksum again.
        return encodeArchiveInformation(0, info);
    }

    // The piece answer for the request's cell, offset and count: status 6, the three fields, data.
    std::vector<std::uint8_t> piece(std::uint8_t sequence, std::uint16_t cell, std::uint16_t offset,
                                    std::uint16_t count, std::uint8_t status = archive_piece::statusPiece) const
    {
        std::vector<std::uint8_t> data(count, 0);
        // A cell without a record, or a range reaching past kRecordSize, gets zeros of the asked
        // count. Every request therefore still receives a well-formed piece answer.
        if (auto it = records.find(cell); it != records.end() && offset + count <= kRecordSize)
            std::copy_n(it->second.bytes.begin() + offset, count, data.begin());
        return encodeArchivePiece(sequence, {status, cell, offset, count, data});
    }
};

// The three request fields a test checks, compared together through the defaulted equality.
struct PieceRequest {
    std::uint16_t cell, offset, count;
    bool operator==(const PieceRequest&) const = default;
};

class ArchiveImportTest : public ::testing::Test {
protected:
    ProjectStore store;
    MessageLog log;
    test::ScriptedInstruments instruments;
    // An alias of the scripted instruments' queue: every job the session hands over lands here
    // until serve takes it.
    std::vector<std::shared_ptr<DeviceJob>>& submitted = instruments.jobs;
    // Members are built in declaration order, so the store, log and instruments already exist when
    // the session's constructor receives them.
    ArchiveImport session{instruments, store, log};
    ScriptedArchive archive;
    test::ScriptedJobLink link;

    int jobsRun = 0;
    std::vector<int> codes; // 1 open, 2 information, 3 piece, 4 end, 5 close, in the order asked
    std::vector<PieceRequest> pieces;
    std::vector<ArchiveView> views;
    std::vector<int> progress;
    int finished = 0;
    // True only when the close (code 5) was the last exchange recorded at the moment finished
    // fired. This shows the port was closed before the read reported its end.
    bool portClosedWhenFinished = false;
    // Replaces the answer to a request: return nothing to answer normally.
    std::function<std::optional<std::vector<std::uint8_t>>(const PieceRequest&)> pieceOverride;
    std::function<std::optional<std::vector<std::uint8_t>>()> informationOverride;
    // The outcome of exchange `code` (default Success); pieces are counted from 0.
    std::function<SessionOutcome(int code, int piece)> outcomeFor;
    // The open handler reads this on every open, so a test can flip it during a read to make
    // reopening fail.
    bool portOpens = true;

    void SetUp() override
    {
        // The connections are made once in SetUp and therefore also record a second or later read
        // within the same test.
        QObject::connect(&session, &ArchiveImport::viewChanged, [this](ArchiveView v) { views.push_back(v); });
        QObject::connect(&session, &ArchiveImport::progressChanged, [this](int p) { progress.push_back(p); });
        QObject::connect(&session, &ArchiveImport::finished, [this] {
            ++finished;
            portClosedWhenFinished = !codes.empty() && codes.back() == 5;
        });
        link.onOpen = [this] {
            codes.push_back(1);
            return portOpens;
        };
        link.onClose = [this] { codes.push_back(5); };
        link.onExchange = [this](Bytes request) { return answer(request); };
    }

    test::ScriptedJobLink::Answer answer(Bytes request)
    {
        const auto asked = decodeArchiveRequest(request);
        // The code is the request kind's value plus 2, matching the codes listed above. A request
        // that does not decode records 0, falls into the last branch and fails its check there.
        const int code = asked ? 2 + int(asked->kind) : 0;
        codes.push_back(code);
        // Taken before this request is pushed, so the first piece is 0, as outcomeFor expects.
        const int pieceIndex = int(pieces.size());
        std::vector<std::uint8_t> frame;
        if (code == 2) {
            // Information and end requests are 12 bytes long and piece requests 20 bytes.
            EXPECT_EQ(request.size(), 12u);
            const auto replaced = informationOverride ? informationOverride() : std::nullopt;
            frame = replaced ? *replaced : archive.information();
        } else if (code == 3) {
            EXPECT_EQ(request.size(), 20u);
            const PieceRequest p{asked->cell, asked->offset, asked->count};
            pieces.push_back(p);
            const auto replaced = pieceOverride ? pieceOverride(p) : std::nullopt;
            frame = replaced ? *replaced : archive.piece(0, p.cell, p.offset, p.count);
        } else {
            EXPECT_EQ(code, 4);
            EXPECT_EQ(request.size(), 12u);
            frame = encodeStatusAnswer(0, cmdArchive, 0);
        }
        const SessionOutcome outcome = outcomeFor ? outcomeFor(code, pieceIndex) : SessionOutcome::Success;
        // A failed exchange reports 3 tries and any other exchange 1.
        // FailedPieceIsAskedAgainAndTheReadCompletes shows how the session turns those tries into
        // repeatedExchanges.
        return {outcome, std::move(frame), outcome == SessionOutcome::Failure ? 3 : 1};
    }

    // Runs the jobs handed over, as the worker would.
    void serve()
    {
        while (!submitted.empty()) {
            const std::shared_ptr<DeviceJob> job = std::move(submitted.front());
            // Jobs are taken from the front, so they run in the order they were submitted. A job
            // that submits another while running is picked up by the same loop.
            submitted.erase(submitted.begin());
            ++jobsRun;
            job->run(link);
        }
    }

    void read()
    {
        // Model 1 and serial 123. The import tests check that the store takes these as its
        // instrument.
        session.startArchiveRead(InstrumentId{1, 123});
        serve();
    }

    std::vector<std::uint32_t> storeKeys() const
    {
        std::vector<std::uint32_t> keys;
        // Walks every slot and skips empty ones, so the keys come out in slot order.
        for (std::size_t i = 0; i < store.cellSlotCount(); ++i)
            if (const MeasurementCell* c = store.cell(i))
                keys.push_back(RecordView(c->record).seriesKey());
        return keys;
    }

    QStringList logTexts() const
    {
        QStringList texts;
        // section keeps everything after the first ": " of each history line. The tests therefore
        // compare the message texts only.
        for (const QString& line : log.history())
            texts << line.section(QStringLiteral(": "), 1);
        return texts;
    }
};

// The Russian noun form follows the last digit: 1 and 21 share one form, 2, 4, 12 and 22 another,
// and 0, 5, 25, 100 and 2000 a third. 11 and 12 follow their last digit like the others. English
// uses "cells" even for 1.
TEST(ArchiveTexts, ResultLineFollowsTheLastDigit)
{
    const struct {
        int count;
        const char* russian;
    } cases[] = {
        {0, "Считано: 0 ячеек"},    {1, "Считано: 1 ячейка"},    {2, "Считано: 2 ячейки"},
        {4, "Считано: 4 ячейки"},   {5, "Считано: 5 ячеек"},     {11, "Считано: 11 ячейка"},
        {12, "Считано: 12 ячейки"}, {21, "Считано: 21 ячейка"},  {22, "Считано: 22 ячейки"},
        {25, "Считано: 25 ячеек"},  {100, "Считано: 100 ячеек"}, {2000, "Считано: 2000 ячеек"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(archiveResultText(c.count, Language::Russian), QString::fromUtf8(c.russian)) << c.count;
    EXPECT_EQ(archiveResultText(21, Language::English), QStringLiteral("Read: 21 cells"));
    EXPECT_EQ(archiveResultText(1, Language::English), QStringLiteral("Read: 1 cells"));
}

TEST(ArchiveTexts, MessageViewTexts)
{
    EXPECT_EQ(archiveMessageText(ArchiveOutcome::Failed, Language::Russian),
              QStringLiteral("Ошибка чтения данных из прибора"));
    EXPECT_EQ(archiveMessageText(ArchiveOutcome::Failed, Language::English),
              QStringLiteral("Error reading data from device"));
    EXPECT_EQ(archiveMessageText(ArchiveOutcome::Interrupted, Language::English),
              QStringLiteral("Interrupted reading data from device"));
    EXPECT_EQ(archiveMessageText(ArchiveOutcome::NoRoom, Language::Russian),
              QStringLiteral("Нет места для сохранения считанных ячеек"));
    EXPECT_EQ(archiveMessageText(ArchiveOutcome::NoRoom, Language::English),
              QStringLiteral("No place to save read cells"));
    EXPECT_TRUE(archiveMessageText(ArchiveOutcome::Done, Language::Russian).isEmpty());
}

TEST_F(ArchiveImportTest, ReadsEveryUsedCellInNinePiecesAndImportsThem)
{
    archive.records.emplace(1, makeRecord(10));
    archive.records.emplace(2, makeRecord(11));
    archive.records.emplace(9, makeRecord(12));
    read();

    EXPECT_EQ(codes.front(), 1);
    EXPECT_EQ(codes[1], 2);
    // Cells 1, 2 and 9 give 27 requests, nine per cell. The offsets run 0, 4000 … 28000 with 4000
    // bytes each, then 32000 with 20 bytes, since 8 × 4000 + 20 = 32020. Unused cells 3 to 8 are
    // never asked.
    ASSERT_EQ(pieces.size(), 27u);
    for (std::size_t i = 0; i < 9; ++i) {
        const auto offset = std::uint16_t(4000 * i);
        EXPECT_EQ(pieces[i], (PieceRequest{1, offset, std::uint16_t(i < 8 ? 4000 : 20)})) << i;
    }
    EXPECT_EQ(pieces[9].cell, 2);
    EXPECT_EQ(pieces[18].cell, 9);
    // The read ends with the end request followed by the port's close.
    EXPECT_EQ(std::vector<int>(codes.end() - 2, codes.end()), (std::vector<int>{4, 5}));

    EXPECT_EQ(session.outcome(), ArchiveOutcome::Done);
    EXPECT_EQ(session.cellsRead(), 3);
    EXPECT_EQ(session.viewText(Language::Russian), QStringLiteral("Считано: 3 ячейки"));
    EXPECT_EQ(views, (std::vector<ArchiveView>{ArchiveView::Progress, ArchiveView::Result}));
    EXPECT_EQ(storeKeys(), (std::vector<std::uint32_t>{10, 11, 12}));
    // Store slot 2 holds archive cell 9 byte for byte, because the cells are stored in the order
    // they were read.
    EXPECT_EQ(0, std::memcmp(store.cell(2)->record.bytes.data(), archive.records.at(9).bytes.data(), kRecordSize));
    EXPECT_EQ(store.deviceSerial(), 123);
    EXPECT_EQ(store.deviceModel(), 1);

    // The gauge rises to 100 and never goes back.
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 100);
    // The whole read, from opening the port to closing it, runs as one job.
    EXPECT_EQ(jobsRun, 1);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(session.canClose());
    EXPECT_TRUE(session.closeButton());
    // A successful read logs only the opening and closing lines of the window.
    EXPECT_EQ(logTexts(), (QStringList{QStringLiteral("Открытие окна чтения данных из прибора ''УЛЬТРИК-2.2 №123''"),
                                       QStringLiteral("Закрытие окна чтения данных из прибора ''УЛЬТРИК-2.2 №123''")}));
}

TEST_F(ArchiveImportTest, BitmapEdges)
{
    // Only bit 7 of byte 249: cell number 2000 alone.
    std::array<std::uint8_t, 250> last{};
    last[249] = 0x80;
    archive.bitmap = last;
    archive.records.emplace(2000, makeRecord(77));
    // With pieces of 4079, a record takes eight requests: seven of 4079 (28553 bytes) and a last
    // one of 32020 − 28553 = 3467.
    archive.maxPiece = 4079;
    read();
    ASSERT_EQ(pieces.size(), 8u);
    for (const PieceRequest& p : pieces)
        EXPECT_EQ(p.cell, 2000);
    EXPECT_EQ(pieces.back(), (PieceRequest{2000, 7 * 4079, 32020 - 7 * 4079}));
    // cellState is indexed from 0, so cell number 2000 is index 1999. Index 1998 was never marked
    // as used.
    EXPECT_EQ(session.cellState(1999), ArchiveCell::Fetched);
    EXPECT_EQ(session.cellState(1998), ArchiveCell::Skip);
    EXPECT_EQ(storeKeys(), (std::vector<std::uint32_t>{77}));
}

TEST_F(ArchiveImportTest, AllZeroBitmapEndsAtOnceWithNothingRead)
{
    // The default archive has no records, so its bitmap is all clear. The read opens, asks for the
    // information and closes without any end request.
    read();
    EXPECT_TRUE(pieces.empty());
    EXPECT_EQ(codes, (std::vector<int>{1, 2, 5}));
    EXPECT_EQ(views, (std::vector<ArchiveView>{ArchiveView::Result}));
    EXPECT_EQ(session.viewText(Language::Russian), QStringLiteral("Считано: 0 ячеек"));
    EXPECT_EQ(store.cellCount(), 0);
    // A read that adds nothing leaves the project unmodified.
    EXPECT_FALSE(store.projectState().modified);
    EXPECT_EQ(finished, 1);
}

TEST_F(ArchiveImportTest, RefusedInformationIsAReadFailure)
{
    struct Case {
        const char* what;
        std::function<void(ScriptedArchive&)> change;
    };
    const Case cases[] = {
        {"capacity 1999", [](ScriptedArchive& a) { a.capacity = 1999; }},
        {"count above capacity", [](ScriptedArchive& a) { a.archiveCount = 2001; }},
        {"used above capacity", [](ScriptedArchive& a) { a.usedCount = 2001; }},
        {"record size", [](ScriptedArchive& a) { a.recordSize = 32019; }},
        {"byte 6", [](ScriptedArchive& a) { a.byte6 = 1; }},
        {"byte 7", [](ScriptedArchive& a) { a.byte7 = 1; }},
        // Would never finish a record.
        {"largest piece 0", [](ScriptedArchive& a) { a.maxPiece = 0; }},
        // Its answers cannot fit in 4096 bytes.
        {"largest piece 4080", [](ScriptedArchive& a) { a.maxPiece = 4080; }},
        {"largest piece 65535", [](ScriptedArchive& a) { a.maxPiece = 65535; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedArchive a;
        a.records.emplace(1, makeRecord(5));
        c.change(a);
        // Each case starts from a fresh copy of the archive with a single record and reuses the
        // same session. Each case therefore also shows that a new read can follow a failed one.
        archive = a;
        codes.clear();
        session.startArchiveRead(InstrumentId{1, 7});
        serve();
        EXPECT_EQ(codes, (std::vector<int>{1, 2, 5}));
        EXPECT_TRUE(portClosedWhenFinished);
        EXPECT_EQ(session.outcome(), ArchiveOutcome::Failed);
        EXPECT_EQ(session.viewState(), ArchiveView::Message);
        // Serial 7 appears in the log line with leading zeros, as 007.
        EXPECT_EQ(log.latest(), QStringLiteral("Ошибка чтения данных из прибора ''УЛЬТРИК-2.2 №007''"));
        EXPECT_FALSE(session.running());
    }
    // None of the refused cases imported anything.
    EXPECT_EQ(store.cellCount(), 0);
}

TEST_F(ArchiveImportTest, LargestPieceAtTheAnswerLimitIsAccepted)
{
    archive.records.emplace(3, makeRecord(5));
    // 4079 is the largest piece accepted; the failure cases show that 4080 is refused.
    archive.maxPiece = 4079;
    read();
    EXPECT_EQ(session.outcome(), ArchiveOutcome::Done);
    EXPECT_EQ(pieces.size(), 8u);
}

TEST_F(ArchiveImportTest, InformationTooShortForTheBitmapFails)
{
    archive.records.emplace(1, makeRecord(5));
    // The fields and the first 100 bitmap bytes, in a frame that ends there.
    informationOverride = [this] {
        const std::vector<std::uint8_t> whole = archive.information();
        // Cuts 150 content bytes off the answer, which leaves 100 of the 250 bitmap bytes.
        return std::optional(frame::resealed(whole, frameContent(whole).size() - 150));
    };
    read();
    EXPECT_EQ(session.outcome(), ArchiveOutcome::Failed);
    EXPECT_EQ(codes, (std::vector<int>{1, 2, 5}));
}

// Only the instrument's refusal of a piece ends the read; the cells fetched are offered.
TEST_F(ArchiveImportTest, RefusedPieceEndsTheReadWithTheProjectUnchanged)
{
    struct Case {
        const char* what;
        std::function<std::vector<std::uint8_t>(const ScriptedArchive&, const PieceRequest&)> answer;
    };
    const Case cases[] = {
        {"status not 6",
         [](const ScriptedArchive& a, const PieceRequest& p) { return a.piece(0, p.cell, p.offset, p.count, 0); }},
        // The refusal echoes the request and carries no data.
        {"echo without data",
         [](const ScriptedArchive&, const PieceRequest& p) {
             return encodeArchivePiece(0, {2, p.cell, p.offset, p.count, {}});
         }},
    };
    ScriptedArchive a;
    a.records.emplace(1, makeRecord(5));
    a.records.emplace(2, makeRecord(6));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        archive = a;
        codes.clear();
        pieces.clear();
        // The first cell comes whole, the second cell's second piece is refused.
        pieceOverride = [&c, &a](const PieceRequest& p) -> std::optional<std::vector<std::uint8_t>> {
            // Cell 1 and the first piece of cell 2 get normal answers. Only cell 2 at offset 4000
            // reaches the case's answer, and the check confirms that this is exactly the request.
            if (p.cell == 1 || p.offset == 0)
                return std::nullopt;
            EXPECT_EQ(p, (PieceRequest{2, 4000, 4000}));
            return c.answer(a, p);
        };
        session.startArchiveRead(InstrumentId{1, 7});
        serve();
        // Nine pieces for cell 1 and two for cell 2: the refused piece is asked once and not
        // retried.
        EXPECT_EQ(pieces.size(), 9u + 2u); // not asked again
        EXPECT_EQ(session.outcome(), ArchiveOutcome::Failed);
        EXPECT_EQ(session.viewText(Language::Russian), QStringLiteral("Ошибка чтения данных из прибора"));
        EXPECT_EQ(codes.back(), 5);
        EXPECT_TRUE(portClosedWhenFinished); // the port is closed before the read ends
        EXPECT_TRUE(session.canClose());
        EXPECT_FALSE(session.running());
        // Cell 1 was whole, so it is offered, but nothing is stored until keepFetchedCells is
        // called.
        EXPECT_EQ(session.cellsOffered(), 1);
        EXPECT_EQ(store.cellCount(), 0);
    }
}

// An intact answer that carries another piece than the one asked (a late answer overtaken by its
// re-ask) answers nothing: the piece is asked again and the read completes with every cell as it
// is; an instrument that never answers the piece asked ends the read once the budget is spent.
TEST_F(ArchiveImportTest, MisplacedPieceIsAskedAgain)
{
    struct Case {
        const char* what;
        std::function<std::vector<std::uint8_t>(const ScriptedArchive&, const PieceRequest&)> answer;
    };
    const Case cases[] = {
        {"the piece before",
         [](const ScriptedArchive& a, const PieceRequest& p) { return a.piece(0, p.cell, p.offset - 4000, 4000); }},
        {"the piece after",
         [](const ScriptedArchive& a, const PieceRequest& p) { return a.piece(0, p.cell, p.offset + 4000, 4000); }},
        {"another cell",
         [](const ScriptedArchive& a, const PieceRequest& p) { return a.piece(0, p.cell + 1, p.offset, p.count); }},
        {"cell 0", [](const ScriptedArchive& a, const PieceRequest& p) { return a.piece(0, 0, p.offset, p.count); }},
        {"another length",
         [](const ScriptedArchive& a, const PieceRequest& p) { return a.piece(0, p.cell, p.offset, p.count - 4); }},
        // The count is right but the data stop short of it: nothing may be copied from past the frame.
        {"count past the frame",
         [](const ScriptedArchive&, const PieceRequest& p) {
             const std::vector<std::uint8_t> data(100, 0xEE);
             return encodeArchivePiece(0, {archive_piece::statusPiece, p.cell, p.offset, p.count, data});
         }},
    };
    ScriptedArchive a;
    a.records.emplace(1, makeRecord(5));
    a.records.emplace(2, makeRecord(6));
    // The second piece of cell 1. Its "piece before" answer carries offset 0, and its "piece
    // after" answer carries offset 8000.
    const PieceRequest asked{1, 4000, 4000};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // In "once" mode only the first ask gets the misplaced answer. In "every time" mode each
        // ask gets it until the session gives up.
        for (const bool always : {false, true}) {
            SCOPED_TRACE(always ? "every time" : "once");
            // Cleared because a successful run imports both cells and the next run would then
            // treat them as known.
            store.resetStore();
            archive = a;
            codes.clear();
            pieces.clear();
            int misplaced = 0;
            pieceOverride = [&](const PieceRequest& p) -> std::optional<std::vector<std::uint8_t>> {
                if (p != asked || (!always && misplaced > 0))
                    return std::nullopt;
                ++misplaced;
                return c.answer(a, p);
            };
            session.startArchiveRead(InstrumentId{1, 7});
            serve();
            const auto askedTimes = std::count(pieces.begin(), pieces.end(), asked);
            if (always) {
                EXPECT_EQ(session.outcome(), ArchiveOutcome::Failed);
                // The first ask plus every try of every retry round.
                EXPECT_EQ(askedTimes, 1 + kReadRetryRounds * kExchangeTries);
                EXPECT_EQ(store.cellCount(), 0);
            } else {
                EXPECT_EQ(session.outcome(), ArchiveOutcome::Done);
                // One misplaced answer costs exactly one repeat, and the second ask completes the
                // piece.
                EXPECT_EQ(askedTimes, 2);
                EXPECT_EQ(session.repeatedExchanges(), 1);
                ASSERT_EQ(store.cellCount(), 2);
                for (std::size_t i = 0; i < 2; ++i)
                    EXPECT_EQ(store.cell(i)->record.bytes, a.records.at(int(i) + 1).bytes);
            }
            EXPECT_EQ(codes.back(), 5);
            // A misplaced answer is asked again without reopening the port, so the port is opened
            // only once.
            EXPECT_EQ(std::count(codes.begin(), codes.end(), 1), 1); // the port stays open meanwhile
        }
    }
}

// Over the real link on its fake clock: a late answer costs the try it missed and nothing else.
// The piece is asked again exactly when its 300 ms answer wait ran out, never sooner, and the
// late answer that then comes answers that second try; no exchange after it fails or repeats.
// A misplaced answer in between (another piece with the right sequence) is asked again at once.
TEST_F(ArchiveImportTest, LateAnswerCostsTheTryItMissedOnTheLinksClock)
{
    using std::chrono::milliseconds;
    for (int cell = 1; cell <= 3; ++cell)
        archive.records.emplace(cell, makeRecord(std::uint32_t(10 + cell)));
    test::ScriptedTransport transport;
    // The link runs on the scripted transport's fake clock, and the session reads the same clock,
    // so the link's waits and the session's time budget agree.
    DeviceLink deviceLink{transport, LinkEnvironment{{}, {}, {}, &transport.clock}};
    session.setClock([&transport] { return transport.clock.sinceStart(); });
    // The instrument's answer to any request, with the request's sequence byte.
    const test::Step instrument = [this](const test::Frame& req) {
        // Every answer carries the request's sequence byte. The information answer gets it patched
        // in and its checksum stamped again; pieces and the end answer are encoded with it
        // directly.
        const std::uint8_t seq = decodeFrameHeader(req)->sequence;
        const auto asked = decodeArchiveRequest(req);
        test::Frame a;
        if (asked->kind == ArchiveRequest::Kind::Information) {
            a = archive.information();
            a[frame::kOffsetSequence] = seq;
            frame::stampChecksum(a, a.size());
        } else if (asked->kind == ArchiveRequest::Kind::Piece) {
            a = archive.piece(seq, asked->cell, asked->offset, asked->count);
        } else {
            a = encodeStatusAnswer(seq, cmdArchive, 0);
        }
        return test::Reply{test::Reply::Kind::Deliver, {a}};
    };
    // Sends back the piece 4000 bytes earlier in the same cell, with the correct sequence.
    const test::Step misplaced = [this](const test::Frame& req) {
        const auto asked = decodeArchiveRequest(req);
        return test::Reply{test::Reply::Kind::Deliver,
                           {archive.piece(decodeFrameHeader(req)->sequence, asked->cell, asked->offset - 4000, 4000)}};
    };
    transport.fallback = instrument;
    // Sends 0 information, 1.. pieces: the answers to sends 3 and 12 come late, 20 carries the piece before.
    const std::map<std::size_t, test::Step> faults = {{3, test::late(instrument)},
                                                      {12, test::late(instrument)},
                                                      {20, misplaced}};
    // Forty scripted steps cover the 32 sends this read makes. The fallback answers any send
    // beyond the script.
    for (std::size_t send = 0; send < 40; ++send) {
        const auto f = faults.find(send);
        transport.script.push_back(f != faults.end() ? f->second : instrument);
    }
    link.onOpen = [&] { return deviceLink.openDevicePort(QStringLiteral("fake")); };
    link.onClose = [&] { deviceLink.closeDevicePort(); };
    link.onExchange = [&](Bytes request) {
        std::vector<std::uint8_t> frame(request.begin(), request.end());
        const SessionOutcome outcome = deviceLink.exchangeSessionFrame(frame, frame.size(), nullptr);
        const Bytes answer = deviceLink.response();
        // The tries reported come from the real link, so each late answer's repeat is counted as
        // the link saw it.
        return test::ScriptedJobLink::Answer{outcome, {answer.begin(), answer.end()}, deviceLink.lastTries()};
    };
    read();

    EXPECT_EQ(session.outcome(), ArchiveOutcome::Done);
    ASSERT_EQ(store.cellCount(), 3);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(store.cell(i)->record.bytes, archive.records.at(int(i) + 1).bytes);
    EXPECT_EQ(session.repeatedExchanges(), 3); // two late answers, one misplaced
    // Every frame asked again is the try before it, sent when that try's wait ran out.
    const auto& sent = transport.written;
    int late = 0;
    // Only a frame written twice in a row counts as a re-ask after a missed wait. The check finds
    // exactly the two late answers and a 300 ms gap for each.
    for (std::size_t i = 1; i < sent.size(); ++i) {
        if (sent[i] != sent[i - 1])
            continue;
        ++late;
        EXPECT_EQ(transport.writeTimes[i] - transport.writeTimes[i - 1], milliseconds(300)) << "send " << i;
    }
    EXPECT_EQ(late, 2);
    // 1 information request, 27 pieces, 1 end request and 3 repeated sends make 32 writes.
    EXPECT_EQ(sent.size(), 1 + 27 + 1 + 3u); // information, 27 pieces, the end, three repeats
}

TEST_F(ArchiveImportTest, PortThatDoesNotOpen)
{
    portOpens = false;
    read();
    // When the port does not open, no request is sent and no close follows. The read still ends in
    // one job with a message view.
    EXPECT_EQ(codes, (std::vector<int>{1}));
    EXPECT_EQ(jobsRun, 1);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(session.canClose());
    EXPECT_EQ(views, (std::vector<ArchiveView>{ArchiveView::Message}));
    EXPECT_EQ(session.viewText(Language::English), QStringLiteral("Error reading data from device"));
    EXPECT_EQ(logTexts(), (QStringList{QStringLiteral("Открытие окна чтения данных из прибора ''УЛЬТРИК-2.2 №123''"),
                                       QStringLiteral("Ошибка чтения данных из прибора ''УЛЬТРИК-2.2 №123''"),
                                       QStringLiteral("Закрытие окна чтения данных из прибора ''УЛЬТРИК-2.2 №123''")}));
}

TEST_F(ArchiveImportTest, FailedOrStoppedExchangesCloseThePortFirst)
{
    // A failure is asked again, each time after the port was opened, until the budget is spent;
    // a stop ends the read at once.
    constexpr auto kFailure = SessionOutcome::Failure;
    constexpr auto kStopped = SessionOutcome::Stopped;
    const struct {
        int code; // the exchange that ends badly, every time
        SessionOutcome outcome;
        ArchiveOutcome expected;
        const char* logged;
    } cases[] = {
        {2, kFailure, ArchiveOutcome::Failed, "Ошибка чтения данных из прибора"},
        {3, kFailure, ArchiveOutcome::Failed, "Ошибка чтения данных из прибора"},
        {3, kStopped, ArchiveOutcome::Interrupted, "Прервано чтение данных из прибора"},
        {4, kFailure, ArchiveOutcome::Failed, "Ошибка чтения данных из прибора"},
        {4, kStopped, ArchiveOutcome::Interrupted, "Прервано чтение данных из прибора"},
    };
    archive.records.emplace(1, makeRecord(5));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + (c.outcome == kFailure ? " failing" : " stopped"));
        codes.clear();
        jobsRun = 0;
        // The chosen exchange ends badly every time it is asked, and every other exchange
        // succeeds.
        outcomeFor = [&c](int code, int) { return code == c.code ? c.outcome : SessionOutcome::Success; };
        session.startArchiveRead(InstrumentId{0, 9});
        serve();
        // A failing exchange is asked once plus once per retry round, and a stopped one only once.
        const int asked = c.outcome == kFailure ? 1 + kReadRetryRounds : 1;
        EXPECT_EQ(codes.back(), 5);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), c.code), asked);
        // Each retry round opens the port again, so the number of opens equals the number of asks.
        EXPECT_EQ(std::count(codes.begin(), codes.end(), 1), asked); // the first opening and one per repeat
        EXPECT_EQ(session.outcome(), c.expected);
        EXPECT_EQ(session.viewState(), ArchiveView::Message);
        EXPECT_EQ(log.latest(), QString::fromUtf8(c.logged) + QStringLiteral(" ''УЛЬТРИК-2.1 №009''"));
        EXPECT_EQ(store.cellCount(), 0);
        EXPECT_EQ(jobsRun, 1);
        // The first failure's 3 tries give 2 repeats, and each retry round adds all of its 3
        // tries. A stop adds none.
        EXPECT_EQ(session.repeatedExchanges(), c.outcome == kFailure ? 2 + 3 * kReadRetryRounds : 0);
    }
}

TEST_F(ArchiveImportTest, FailedPieceIsAskedAgainAndTheReadCompletes)
{
    archive.records.emplace(1, makeRecord(5));
    archive.records.emplace(2, makeRecord(6));
    // The second piece fails two rounds, the information one round.
    int informations = 0;
    outcomeFor = [&informations](int code, int piece) {
        // The information request fails only on its first ask. Pieces 1 and 2 are the second
        // piece's first ask and its first re-ask, so that piece succeeds on its third ask.
        const bool fails = code == 2 ? ++informations == 1 : code == 3 && (piece == 1 || piece == 2);
        return fails ? SessionOutcome::Failure : SessionOutcome::Success;
    };
    std::vector<int> repeats;
    QObject::connect(&session, &ArchiveImport::repeatsChanged, [&repeats](int n) { repeats.push_back(n); });
    read();
    EXPECT_EQ(session.outcome(), ArchiveOutcome::Done);
    EXPECT_EQ(storeKeys(), (std::vector<std::uint32_t>{5, 6}));
    ASSERT_EQ(pieces.size(), 18u + 2);
    EXPECT_EQ(pieces[1], pieces[2]);
    EXPECT_EQ(pieces[1], pieces[3]);
    EXPECT_EQ(pieces[3], (PieceRequest{1, 4000, 4000}));
    // The information failure reopens the port before the information is asked again.
    EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + 4), (std::vector<int>{1, 2, 1, 2}));
    // Information: 2 tries after the first, then 1 for its repeat; the piece: 2, then 3 and 1.
    EXPECT_EQ(repeats, (std::vector<int>{2, 3, 5, 8, 9}));
    // The 9 repeats come from the 2 + 1 of the information request and the 2 + 3 + 1 of the second
    // piece.
    EXPECT_EQ(session.repeatedExchanges(), 9);
    EXPECT_EQ(progress.back(), 100);
}

// Rounds that each take 4 s without a good answer: the third one ends the read, not the fifth.
TEST_F(ArchiveImportTest, TenSecondsWithoutAGoodAnswerEndTheRead)
{
    std::chrono::milliseconds now{1000};
    session.setClock([&now] { return now; });
    archive.records.emplace(1, makeRecord(5));
    outcomeFor = [&now](int code, int piece) {
        // Pieces 0 to 3 succeed. From piece 4 on, every answer fails and moves the clock 4 s
        // forward.
        if (code == 3 && piece >= 4) {
            now += std::chrono::milliseconds(4000);
            return SessionOutcome::Failure;
        }
        return SessionOutcome::Success;
    };
    read();
    EXPECT_EQ(session.outcome(), ArchiveOutcome::Failed);
    // Four good pieces and three failures. Three failures put the clock 12 s past the last good
    // answer, beyond the 10 s the test name gives, while two would only reach 8 s.
    EXPECT_EQ(pieces.size(), 4u + 3u);
    EXPECT_EQ(session.cellsOffered(), 0); // no cell was whole

    // Good answers in between start the budget again.
    now = std::chrono::milliseconds(0);
    pieces.clear();
    outcomeFor = [&now](int code, int piece) {
        // Every odd piece fails after 9 s. The good answer that follows restarts the budget, so
        // the clock never gets 10 s ahead of it.
        if (code == 3 && piece % 2 == 1) {
            now += std::chrono::milliseconds(9000);
            return SessionOutcome::Failure;
        }
        return SessionOutcome::Success;
    };
    read();
    EXPECT_EQ(session.outcome(), ArchiveOutcome::Done);
    EXPECT_EQ(store.cellCount(), 1);
}

TEST_F(ArchiveImportTest, PortGoneFailsAtOnceAndOffersTheCellsFetched)
{
    archive.records.emplace(1, makeRecord(5));
    // Series 6 spans cells 2 and 3, at places 1 and 2 of two.
    archive.records.emplace(2, makeRecord(6, 1, 2));
    archive.records.emplace(3, makeRecord(6, 2, 2));
    archive.records.emplace(4, makeRecord(7));
    // The link breaks in the middle of cell 3 and the port cannot be opened again.
    outcomeFor = [this](int code, int piece) {
        // Cells 1 and 2 take pieces 0 to 17, so piece 20 is the third piece of cell 3. After the
        // failure the reopen fails, so the read ends with piece, open, close.
        if (code == 3 && piece == 20) {
            portOpens = false;
            return SessionOutcome::Failure;
        }
        return SessionOutcome::Success;
    };
    read();
    EXPECT_EQ(session.outcome(), ArchiveOutcome::Failed);
    EXPECT_EQ(pieces.size(), 21u);
    EXPECT_EQ(std::vector<int>(codes.end() - 3, codes.end()), (std::vector<int>{3, 1, 5}));
    EXPECT_EQ(store.cellCount(), 0); // nothing without the user's choice
    // Cells 1 and 2 were complete; cell 3 was cut off in the middle.
    EXPECT_EQ(session.cellsOffered(), 2);
    EXPECT_EQ(archiveKeepCellsText(2, Language::Russian), QStringLiteral("Добавить считанные ячейки (2) в проект?"));
    EXPECT_EQ(archiveKeepCellsText(2, Language::English), QStringLiteral("Add the 2 cells read to the project?"));

    ASSERT_TRUE(session.keepFetchedCells());
    EXPECT_EQ(storeKeys(), (std::vector<std::uint32_t>{5, 6}));
    EXPECT_EQ(session.outcome(), ArchiveOutcome::Done);
    EXPECT_EQ(session.viewText(Language::Russian), QStringLiteral("Считано: 2 ячейки"));
    EXPECT_EQ(views.back(), ArchiveView::Result);
    EXPECT_EQ(session.cellsOffered(), 0);
    // The offer is used up by the first keep, and a second call changes nothing.
    EXPECT_FALSE(session.keepFetchedCells()); // once only
    EXPECT_EQ(store.cellCount(), 2);
}

TEST_F(ArchiveImportTest, AbortWhileThePortIsOpenedAgainEndsTheRead)
{
    archive.records.emplace(1, makeRecord(5));
    archive.records.emplace(2, makeRecord(6));
    outcomeFor = [this](int code, int piece) {
        // Piece 12 is the fourth piece of cell 2. The stop comes before the port is reopened, and
        // that reopen attempt is still made before the close.
        if (code == 3 && piece == 12) {
            session.abort(); // pressed while the failed piece waits for the port
            return SessionOutcome::Failure;
        }
        return SessionOutcome::Success;
    };
    read();
    EXPECT_EQ(session.outcome(), ArchiveOutcome::Interrupted);
    EXPECT_EQ(pieces.size(), 13u);
    EXPECT_EQ(std::vector<int>(codes.end() - 3, codes.end()), (std::vector<int>{3, 1, 5}));
    EXPECT_EQ(session.cellsOffered(), 1);
    EXPECT_TRUE(session.keepFetchedCells());
    EXPECT_EQ(storeKeys(), (std::vector<std::uint32_t>{5}));
}

TEST_F(ArchiveImportTest, KnownSeriesAreFetchedOnlyAsFarAsTheirPlace)
{
    struct Case {
        const char* what;
        std::uint8_t storeModel;
        std::uint16_t storeSerial;
        std::uint16_t maxPiece;
        std::size_t pieces; // for the three cells
        std::uint16_t firstPiece;
    };
    // With cells of this instrument in the project, a cell's first piece ends after its series key
    // and place (offset 2, 4 bytes, then 1); a new series is fetched on from there.
    const Case cases[] = {
        {"same instrument", 1, 123, 4000, 1 + 1 + (1 + 9), 7},
        {"same instrument, pieces of 4 bytes", 1, 123, 4, 2 + 2 + (2 + 8004), 4},
        {"another instrument: everything", 1, 124, 4000, 27, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store.resetStore();
        const std::array<MeasurementRecord, 2> present{makeRecord(10), makeRecord(11)};
        const std::array<RecordView, 2> views{RecordView(present[0]), RecordView(present[1])};
        // fromModelByte(1, 123) matches the InstrumentId{1, 123} that read uses, while serial 124
        // makes the project another instrument's.
        store.importCells(views, InstrumentId::fromModelByte(c.storeModel, c.storeSerial));
        archive = ScriptedArchive{};
        archive.maxPiece = c.maxPiece;
        archive.records.emplace(1, makeRecord(10));
        archive.records.emplace(2, makeRecord(11));
        archive.records.emplace(3, makeRecord(12));
        pieces.clear();
        progress.clear();
        read();
        EXPECT_EQ(pieces.size(), c.pieces);
        ASSERT_FALSE(pieces.empty());
        EXPECT_EQ(pieces.front(), (PieceRequest{1, 0, c.firstPiece}));
        if (c.firstPiece == 7) {
            EXPECT_EQ(pieces[2], (PieceRequest{3, 0, 7}));
            EXPECT_EQ(pieces[3], (PieceRequest{3, 7, 4000}));
            EXPECT_EQ(pieces.back(), (PieceRequest{3, 32007, 13}));
        }
        // What a full read gives: the new series only.
        EXPECT_EQ(session.outcome(), ArchiveOutcome::Done);
        // Only cell 3 counts as read, because the known cells are not imported again.
        EXPECT_EQ(session.viewText(Language::Russian), QStringLiteral("Считано: 1 ячейка"));
        EXPECT_EQ(storeKeys(), (std::vector<std::uint32_t>{10, 11, 12}));
        EXPECT_EQ(progress.back(), 100);
    }
}

TEST_F(ArchiveImportTest, ASeriesHeldInPartIsCompletedAndKeepingACutReadCountsIt)
{
    // The archive: series 10 of three, then series 11.
    archive.records.emplace(1, makeRecord(10, 1, 3));
    archive.records.emplace(2, makeRecord(10, 2, 3));
    archive.records.emplace(3, makeRecord(10, 3, 3));
    archive.records.emplace(4, makeRecord(11));

    // The first read is cut after two cells and they are kept: series 10 is short of one.
    outcomeFor = [this](int code, int piece) {
        // Piece 18 is the first piece of cell 3. The abort comes after cells 1 and 2 are fetched,
        // and every later exchange reports Stopped.
        if (code == 3 && piece == 2 * 9)
            session.abort();
        return session.runningJob()->stopRequested() ? SessionOutcome::Stopped : SessionOutcome::Success;
    };
    read();
    ASSERT_EQ(session.outcome(), ArchiveOutcome::Interrupted);
    // The count of incomplete series is only filled in by keeping. Before the keep it is 0, and
    // afterwards series 10 lacks its third cell.
    EXPECT_EQ(session.incompleteAfterKeep(), 0);
    ASSERT_TRUE(session.keepFetchedCells());
    EXPECT_EQ(storeKeys(), (std::vector<std::uint32_t>{10, 10}));
    EXPECT_EQ(session.incompleteAfterKeep(), 1);
    EXPECT_EQ(archiveIncompleteText(session.incompleteAfterKeep(), Language::English),
              QStringLiteral("1 series are incomplete; read the device again to complete them"));

    // The second read leaves the two cells held at their place and fetches the rest whole.
    outcomeFor = {};
    pieces.clear();
    read();
    EXPECT_EQ(session.outcome(), ArchiveOutcome::Done);
    EXPECT_EQ(session.cellsRead(), 2);
    // The two held cells need their 7-byte piece each. Cells 3 and 4 each need that piece plus
    // nine more.
    EXPECT_EQ(pieces.size(), 1 + 1 + (1 + 9) + (1 + 9));
    EXPECT_EQ(session.cellState(0), ArchiveCell::AtSeriesPlace);
    EXPECT_EQ(session.cellState(2), ArchiveCell::Fetched);
    EXPECT_EQ(storeKeys(), (std::vector<std::uint32_t>{10, 10, 10, 11}));
    EXPECT_EQ(store.incompleteSeriesCount(), 0);
    EXPECT_EQ(session.incompleteAfterKeep(), 0);
}

TEST_F(ArchiveImportTest, AbortStopsTheNextExchange)
{
    archive.records.emplace(1, makeRecord(5));
    archive.records.emplace(2, makeRecord(6));
    // The worker sees the stop request during the third piece.
    outcomeFor = [this](int code, int piece) {
        // The stop is requested during the third piece, which is itself reported as stopped, so no
        // fourth piece is asked.
        if (code == 3 && piece == 2)
            session.abort();
        return session.runningJob()->stopRequested() ? SessionOutcome::Stopped : SessionOutcome::Success;
    };
    read();
    EXPECT_EQ(session.outcome(), ArchiveOutcome::Interrupted);
    EXPECT_EQ(session.viewText(Language::Russian), QStringLiteral("Прервано чтение данных из прибора"));
    EXPECT_EQ(pieces.size(), 3u);
    EXPECT_EQ(codes.back(), 5);
    EXPECT_EQ(store.cellCount(), 0);

    // A new read starts without the old stop request.
    outcomeFor = {};
    codes.clear();
    pieces.clear();
    read();
    EXPECT_EQ(session.outcome(), ArchiveOutcome::Done);
    EXPECT_EQ(store.cellCount(), 2);
}

TEST_F(ArchiveImportTest, BadRecordsAndKnownSeriesAreLeftOut)
{
    MeasurementRecord broken = makeRecord(40);
    // Flipping byte 20 breaks the header checksum. Flipping the first signal byte below breaks the
    // signal's checksum instead.
    broken.bytes[20] ^= 1; // header checksum no longer holds
    MeasurementRecord badSignal = makeRecord(41);
    badSignal.bytes[kSignalOffset] ^= 1;
    archive.records.emplace(1, makeRecord(30, 1, 2));
    archive.records.emplace(2, makeRecord(30, 2, 2));
    archive.records.emplace(3, broken);
    archive.records.emplace(4, badSignal);
    archive.records.emplace(5, makeRecord(50));
    archive.records.emplace(6, makeRecord(51));

    // The project already holds series 30 whole.
    const std::array<MeasurementRecord, 2> present{makeRecord(30, 1, 2), makeRecord(30, 2, 2)};
    const std::array<RecordView, 2> views{RecordView(present[0]), RecordView(present[1])};
    store.importCells(views, InstrumentId::fromModelByte(1, 123));
    // Reset after the setup import so that the final check sees only the change the read made.
    store.projectState().modified = false;

    read();
    EXPECT_EQ(session.outcome(), ArchiveOutcome::Done);
    // Only series 50 and 51 are new and intact: series 30 is already held, and the records with
    // keys 40 and 41 fail their checksums.
    EXPECT_EQ(session.cellsRead(), 2);
    EXPECT_EQ(session.viewText(Language::Russian), QStringLiteral("Считано: 2 ячейки"));
    EXPECT_EQ(storeKeys(), (std::vector<std::uint32_t>{30, 30, 50, 51}));
    EXPECT_TRUE(store.projectState().modified);
}

TEST_F(ArchiveImportTest, NoRoomBeyondFiveThousandCellsChangesNothing)
{
    MeasurementRecord r = makeRecord(1);
    ProjectDocument document;
    // Each key starts its own series, giving 4999 cells in separate series.
    for (std::uint32_t key = 1; key <= 4999; ++key) {
        RecordWriter(r).setSeriesKey(key);
        const RecordView v(r);
        ASSERT_TRUE(document.placeCells(std::span<const RecordView>(&v, 1)));
    }
    document.setInstrument(1, 123);
    store.openDocument(std::move(document));
    // Two new cells would bring the project to 5001. The read imports neither, leaves the project
    // unmodified and logs only the opening line.
    archive.records.emplace(1, makeRecord(100000));
    archive.records.emplace(2, makeRecord(100001));
    read();
    EXPECT_EQ(session.outcome(), ArchiveOutcome::NoRoom);
    EXPECT_EQ(views.back(), ArchiveView::Message);
    EXPECT_EQ(session.viewText(Language::Russian), QStringLiteral("Нет места для сохранения считанных ячеек"));
    EXPECT_EQ(store.cellCount(), 4999);
    EXPECT_FALSE(store.projectState().modified);
    EXPECT_EQ(codes.back(), 5);
    EXPECT_EQ(log.history().size(), 1); // the opening line only

    // One new cell still fits.
    archive.records.erase(2);
    views.clear();
    read();
    EXPECT_EQ(session.outcome(), ArchiveOutcome::Done);
    EXPECT_EQ(store.cellCount(), 5000);
}

} // namespace
