// The read window over a session whose worker is played by the test: the repeated exchanges
// under the gauge, and the offer of the cells fetched before a read failed.
#include "core/project/ProjectStore.h"
#include "core/protocol/Frame.h"
#include "core/protocol/Messages.h"
#include "core/session/ArchiveReadSession.h"
#include "core/session/MessageLog.h"
#include "device/DeviceWorker.h"
#include "ui/ReadWindow.h"

#include "UiTestSupport.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace ultrik2 {
namespace {

using test::child;

MeasurementRecord makeRecord(std::uint32_t key)
{
    MeasurementRecord r;
    RecordWriter w(r);
    w.setSeriesKey(key).setSeriesPosition(1).setSeriesSize(1).setQuantity(0).setResultValue(20.5f);
    w.setDate(20, 4, 2023).setTime(15, 30, 5).setMeasuredTimeUs(25.0f).setMeasuredSpeed(4000.0f);
    const std::array<std::uint16_t, 4> samples{100, 2000, 4095, 7};
    w.setSignal(samples);
    w.stampChecksums();
    return r;
}

class ReadWindowTest : public ::testing::Test {
protected:
    DeviceWorker worker{[] { return std::unique_ptr<Transport>(); }, [] { return QStringList(); }};
    ProjectStore store;
    MessageLog log;
    ArchiveReadSession session{worker.archiveSlot(), [](bool) {}, store, log};
    LanguageState language;
    ReadWindow window{language};
    const MeasurementRecord record = makeRecord(42);

    void SetUp() override { window.attach(session, worker); }

    // Answers the pending request as the worker would.
    void answer(std::uint8_t code, SessionOutcome outcome, std::uint8_t tries = 1,
                const std::vector<std::uint8_t>& frame = {})
    {
        ExchangeSlot& slot = worker.archiveSlot();
        ASSERT_EQ(slot.requestCode(), code);
        slot.clearRequestCode();
        std::copy(frame.begin(), frame.end(), slot.receivedFrame.begin());
        slot.receivedLength = std::uint16_t(frame.size());
        slot.tries = tries;
        emit worker.archiveAnswered(code, outcome);
    }

    std::vector<std::uint8_t> information() const
    {
        ArchiveInformation info;
        info.capacity = 2000;
        info.usedCount = 2;
        info.recordSize = 32020;
        info.maxPiece = 4000;
        info.usedBitmap[0] = 0x03; // cells 1 and 2
        return encodeArchiveInformation(0, info);
    }

    std::vector<std::uint8_t> piece(std::uint16_t offset, std::uint16_t count) const
    {
        return encodeArchivePiece(0, {archive_piece::statusPiece, 1, offset, count,
                                      Bytes(record.bytes).subspan(offset, count)});
    }

    void save(const char* name)
    {
        const QString dir = qEnvironmentVariable("ULTRIK2_SCREENSHOT_DIR");
        QCoreApplication::processEvents();
        if (!dir.isEmpty())
            window.grab().save(QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    }
};

TEST_F(ReadWindowTest, RepeatsUnderTheGaugeThenTheOfferOfTheCellsFetched)
{
    session.startArchiveRead(1, 123);
    answer(1, SessionOutcome::Success);
    answer(2, SessionOutcome::Success, 1, information());
    ASSERT_TRUE(window.isVisible());
    QLabel* repeats = child<QLabel>(&window, "repeatsLabel");
    EXPECT_FALSE(repeats->isVisible()); // none yet

    // Cell 1 in nine pieces, the fourth after two more tries.
    for (std::uint16_t offset = 0; offset < kRecordSize; offset = std::uint16_t(offset + 4000)) {
        const auto count = std::uint16_t(std::min<std::size_t>(4000, kRecordSize - offset));
        answer(3, SessionOutcome::Success, offset == 12000 ? 3 : 1, piece(offset, count));
    }
    EXPECT_TRUE(repeats->isVisible());
    EXPECT_EQ(repeats->text(), QStringLiteral("Повторено обменов: 2"));
    EXPECT_TRUE(window.rect().contains(repeats->geometry()));
    save("read_window_repeats");

    // Cell 2 fails its tries, and the port cannot be opened again.
    answer(3, SessionOutcome::Failure, 3);
    answer(1, SessionOutcome::Failure);
    answer(5, SessionOutcome::Success);
    EXPECT_EQ(session.outcome(), ArchiveOutcome::Failed);
    QLabel* offer = child<QLabel>(&window, "keepCellsLabel");
    ASSERT_TRUE(offer->isVisible());
    EXPECT_EQ(offer->text(), QStringLiteral("Добавить считанные ячейки (1) в проект?"));
    EXPECT_EQ(child<QLabel>(&window, "sLabel1")->text(), QStringLiteral("Ошибка чтения данных из прибора"));
    EXPECT_FALSE(child<QPushButton>(&window, "sButton2")->isVisible());
    for (const char* name : {"sLabel1", "keepCellsLabel", "keepCellsButton", "discardCellsButton"})
        EXPECT_TRUE(window.rect().contains(child<QWidget>(&window, name)->geometry())) << name;
    save("read_window_keep_cells");
    EXPECT_EQ(store.cellCount(), 0);

    test::clickChild(&window, "keepCellsButton");
    EXPECT_EQ(store.cellCount(), 1);
    EXPECT_EQ(child<QLabel>(&window, "sLabel1")->text(), QStringLiteral("Считано: 1 ячейка"));
    EXPECT_FALSE(offer->isVisible());
    EXPECT_TRUE(child<QPushButton>(&window, "sButton2")->isVisible());
    test::clickChild(&window, "sButton2");
    EXPECT_FALSE(window.isVisible());
}

// Records are large: the gauge moves with every piece, not only once a whole cell is in.
TEST_F(ReadWindowTest, GaugeMovesWithEveryPieceOfACell)
{
    session.startArchiveRead(1, 123);
    answer(1, SessionOutcome::Success);
    answer(2, SessionOutcome::Success, 1, information());
    auto* gauge = child<QProgressBar>(&window, "sGauge1");
    ASSERT_TRUE(gauge->isVisible());
    EXPECT_EQ(gauge->value(), 0);

    // Two cells of 32,020 bytes in all; the first one comes in pieces of 4000 and a last of 20.
    const int expected[] = {6, 12, 18, 24, 31, 37, 43, 49, 50};
    std::uint16_t offset = 0;
    for (const int percent : expected) {
        const auto count = std::uint16_t(std::min<std::size_t>(4000, kRecordSize - offset));
        answer(3, SessionOutcome::Success, 1, piece(offset, count));
        offset = std::uint16_t(offset + count);
        EXPECT_EQ(gauge->value(), percent) << "after " << offset << " bytes";
    }
    EXPECT_EQ(offset, kRecordSize);
    EXPECT_TRUE(gauge->isVisible());
}

TEST_F(ReadWindowTest, DecliningTheOfferLeavesTheProjectAsItWas)
{
    session.startArchiveRead(1, 123);
    answer(1, SessionOutcome::Success);
    answer(2, SessionOutcome::Success, 1, information());
    for (std::uint16_t offset = 0; offset < kRecordSize; offset = std::uint16_t(offset + 4000)) {
        const auto count = std::uint16_t(std::min<std::size_t>(4000, kRecordSize - offset));
        answer(3, SessionOutcome::Success, 1, piece(offset, count));
    }
    session.abort();
    answer(3, SessionOutcome::Stopped);
    answer(5, SessionOutcome::Success);
    ASSERT_TRUE(child<QLabel>(&window, "keepCellsLabel")->isVisible());
    EXPECT_EQ(child<QLabel>(&window, "sLabel1")->text(), QStringLiteral("Прервано чтение данных из прибора"));
    test::clickChild(&window, "discardCellsButton");
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(store.cellCount(), 0);
}

} // namespace
} // namespace ultrik2
