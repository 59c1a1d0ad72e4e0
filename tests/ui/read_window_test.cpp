// The read window over a session whose read job runs on a link played by the test: the repeated
// exchanges under the gauge, and the offer of the cells fetched before a read failed.
#include "core/project/ProjectStore.h"
#include "core/protocol/Frame.h"
#include "core/protocol/Messages.h"
#include "ui/ObjectNames.h"
#include "ui/ReadWindow.h"

#include "ScriptedInstruments.h"
#include "ScriptedJobLink.h"
#include "UiTestSupport.h"
#include "core/app/MessageLog.h"
#include "core/instrument/ArchiveImport.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace names = ultrik2::ui::names;

namespace ultrik2 {
namespace {

using test::child;

MeasurementRecord makeRecord(std::uint32_t key, std::uint8_t seriesSize = 1)
{
    MeasurementRecord r;
    RecordWriter w(r);
    w.setSeriesKey(key).setSeriesPosition(1).setSeriesSize(seriesSize).setQuantity(0).setResultValue(20.5f);
    w.setDate(20, 4, 2023).setTime(15, 30, 5).setMeasuredTimeUs(25.0f).setMeasuredSpeed(4000.0f);
    const std::array<std::uint16_t, 4> samples{100, 2000, 4095, 7};
    w.setSignal(samples);
    w.stampChecksums();
    return r;
}

class ReadWindowTest : public ::testing::Test {
protected:
    ProjectStore store;
    MessageLog log;
    test::ScriptedInstruments instruments;
    ArchiveImport session{instruments, store, log};
    LanguageState language;
    ReadWindow window{language};
    MeasurementRecord record = makeRecord(42); // the answer to every piece
    test::ScriptedJobLink link;

    void SetUp() override { window.attach(session); }

    // Runs the read with `onPiece` answering each piece request (cell, offset, count): the
    // information lists cells 1 and 2; the window is looked at from inside the answers.
    void read(
        std::function<test::ScriptedJobLink::Answer(std::uint16_t cell, std::uint16_t offset, std::uint16_t count)>
            onPiece)
    {
        link.onExchange = [this, onPiece](Bytes request) -> test::ScriptedJobLink::Answer {
            const auto asked = decodeArchiveRequest(request);
            if (asked && asked->kind == ArchiveRequest::Kind::Information)
                return {SessionOutcome::Success, information()};
            EXPECT_TRUE(asked && asked->kind == ArchiveRequest::Kind::Piece) << "no end exchange after a failed cell";
            if (!asked)
                return {SessionOutcome::Failure, {}, 3};
            return onPiece(asked->cell, asked->offset, asked->count);
        };
        session.startArchiveRead(InstrumentId{1, 123});
        ASSERT_FALSE(instruments.jobs.empty());
        instruments.jobs.back()->run(link); // the job of this read
        QCoreApplication::processEvents();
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
    QLabel* repeats = child<QLabel>(&window, names::readRepeatsText);
    int opened = 0;
    link.onOpen = [&opened] { return ++opened == 1; }; // not again once the link broke
    // Cell 1 in nine pieces, the fourth after two more tries; cell 2 fails its tries.
    read([&](std::uint16_t cell, std::uint16_t offset, std::uint16_t count) -> test::ScriptedJobLink::Answer {
        if (cell == 1 && offset == 0) {
            EXPECT_TRUE(window.isVisible());
            EXPECT_FALSE(repeats->isVisible()); // none yet
        }
        if (cell == 2) {
            EXPECT_TRUE(repeats->isVisible());
            EXPECT_EQ(repeats->text(), QStringLiteral("Повторено обменов: 2"));
            EXPECT_TRUE(window.rect().contains(repeats->geometry()));
            save("read_window_repeats");
            return {SessionOutcome::Failure, {}, 3};
        }
        return {SessionOutcome::Success, piece(offset, count), offset == 12000 ? 3 : 1};
    });
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(session.outcome(), ArchiveOutcome::Failed);
    QLabel* offer = child<QLabel>(&window, names::readKeepOffer);
    ASSERT_TRUE(offer->isVisible());
    EXPECT_EQ(offer->text(), QStringLiteral("Добавить считанные ячейки (1) в проект?"));
    EXPECT_EQ(child<QLabel>(&window, names::readMessageText)->text(),
              QStringLiteral("Ошибка чтения данных из прибора"));
    EXPECT_FALSE(child<QPushButton>(&window, names::readCloseButton)->isVisible());
    for (const char* name :
         {names::readMessageText, names::readKeepOffer, names::readKeepButton, names::readDiscardButton})
        EXPECT_TRUE(window.rect().contains(child<QWidget>(&window, name)->geometry())) << name;
    save("read_window_keep_cells_ru");
    // The offer follows the language switch, as every text of the window.
    ASSERT_TRUE(language.setLanguage(Language::English));
    EXPECT_EQ(offer->text(), QStringLiteral("Add the 1 cells read to the project?"));
    EXPECT_EQ(child<QLabel>(&window, names::readMessageText)->text(), QStringLiteral("Error reading data from device"));
    save("read_window_keep_cells_en");
    ASSERT_TRUE(language.setLanguage(Language::Russian));
    EXPECT_EQ(store.cellCount(), 0);

    test::clickChild(&window, names::readKeepButton);
    EXPECT_EQ(store.cellCount(), 1);
    EXPECT_EQ(child<QLabel>(&window, names::readMessageText)->text(), QStringLiteral("Считано: 1 ячейка"));
    EXPECT_FALSE(offer->isVisible());
    EXPECT_TRUE(child<QPushButton>(&window, names::readCloseButton)->isVisible());
    test::clickChild(&window, names::readCloseButton);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(ReadWindowTest, KeepingACutReadSaysHowManySeriesAreIncomplete)
{
    // Cell 1 is the first of a series of two; the read fails at cell 2.
    record = makeRecord(42, 2);
    read([&](std::uint16_t cell, std::uint16_t offset, std::uint16_t count) -> test::ScriptedJobLink::Answer {
        if (cell == 2)
            return {SessionOutcome::Failure, {}, 3};
        return {SessionOutcome::Success, piece(offset, count), 1};
    });
    QLabel* incomplete = child<QLabel>(&window, names::readIncompleteSeries);
    EXPECT_FALSE(incomplete->isVisible());

    test::clickChild(&window, names::readKeepButton);
    EXPECT_EQ(store.cellCount(), 1);
    EXPECT_EQ(child<QLabel>(&window, names::readMessageText)->text(), QStringLiteral("Считано: 1 ячейка"));
    ASSERT_TRUE(incomplete->isVisible());
    EXPECT_EQ(incomplete->text(), QStringLiteral("Неполных серий: 1. Считайте прибор ещё раз, чтобы дополнить их"));
    for (const char* name : {names::readMessageText, names::readIncompleteSeries, names::readCloseButton})
        EXPECT_TRUE(window.rect().contains(child<QWidget>(&window, name)->geometry())) << name;
    EXPECT_FALSE(child<QWidget>(&window, names::readMessageText)->geometry().intersects(incomplete->geometry()));
    EXPECT_FALSE(child<QWidget>(&window, names::readCloseButton)->geometry().intersects(incomplete->geometry()));
    save("read_window_incomplete_series");
    test::clickChild(&window, names::readCloseButton);
    EXPECT_FALSE(window.isVisible());
}

// Records are large: the gauge moves with every piece, not only once a whole cell is in.
TEST_F(ReadWindowTest, GaugeMovesWithEveryPieceOfACell)
{
    auto* gauge = child<QProgressBar>(&window, names::readProgress);
    std::vector<int> seen; // the gauge as each piece is asked for
    read([&](std::uint16_t cell, std::uint16_t offset, std::uint16_t count) -> test::ScriptedJobLink::Answer {
        EXPECT_TRUE(gauge->isVisible());
        seen.push_back(gauge->value());
        if (cell == 2)
            return {SessionOutcome::Stopped, {}, 1};
        return {SessionOutcome::Success, piece(offset, count), 1};
    });
    // Two cells of 32,020 bytes in all; the first one comes in pieces of 4000 and a last of 20.
    EXPECT_EQ(seen, (std::vector<int>{0, 6, 12, 18, 24, 31, 37, 43, 49, 50}));
}

TEST_F(ReadWindowTest, DecliningTheOfferLeavesTheProjectAsItWas)
{
    read([&](std::uint16_t cell, std::uint16_t offset, std::uint16_t count) -> test::ScriptedJobLink::Answer {
        if (cell == 2) {
            session.abort();
            return {SessionOutcome::Stopped, {}, 1};
        }
        return {SessionOutcome::Success, piece(offset, count), 1};
    });
    ASSERT_TRUE(child<QLabel>(&window, names::readKeepOffer)->isVisible());
    EXPECT_EQ(child<QLabel>(&window, names::readMessageText)->text(),
              QStringLiteral("Прервано чтение данных из прибора"));
    test::clickChild(&window, names::readDiscardButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(store.cellCount(), 0);
}

} // namespace
} // namespace ultrik2
