// The screen session with its jobs run on a scripted link: the piece chain of one image, pausing,
// the close request, a port that does not open, failed and malformed pieces, saving the bitmap.

#include "core/protocol/Frame.h"
#include "core/protocol/Messages.h"

#include "CoreApplication.h"
#include "ScriptedInstruments.h"
#include "ScriptedJobLink.h"
#include "ScriptedPrompts.h"
#include "core/app/MessageLog.h"
#include "core/instrument/LiveScreen.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

using namespace ultrik2;

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Bands of 12 colours (a piece's palette holds 16) shifted from row to row, so a piece written
// at the wrong place shows.
std::unique_ptr<ScreenPixels> picture(std::uint16_t seed)
{
    auto p = std::make_unique<ScreenPixels>();
    for (std::uint32_t i = 0; i < kScreenPixelCount; ++i)
        (*p)[i] = std::uint16_t(seed * 0x1003 + (i / 40 + i / kScreenWidth) % 12 * 0x0841);
    return p;
}

std::uint32_t requestedStart(Bytes request)
{
    return decodeScreenImageRequest(request).value_or(0xFFFFFFFF);
}

// The answer to a piece request: the next `maxPixels` pixels of `pixels` from the requested start.
test::ScriptedJobLink::Answer pieceOf(const ScreenPixels& pixels, Bytes request, std::uint32_t maxPixels)
{
    const auto piece = encodeScreenPiece(pixels, requestedStart(request), 16, 7, maxPixels);
    EXPECT_TRUE(piece);
    if (!piece)
        return {SessionOutcome::Failure, {}, 3};
    return {SessionOutcome::Success, encodeScreenAnswer(0, piece->payload)};
}

class LiveScreenTest : public ::testing::Test {
protected:
    LiveScreenTest()
    {
        log.setLanguage(Language::English);
        QObject::connect(&session, &LiveScreen::closed, [this] { ++closedCount; });
        QObject::connect(&session, &LiveScreen::imageShown, [this] { ++shownSignals; });
        link.onOpen = [this] {
            ++opens;
            return portOpens;
        };
        link.onClose = [this] { ++closes; };
    }

    // Runs the job handed to the worker, its exchanges answered by `onExchange`; the piece starts.
    std::vector<std::uint32_t> runJob(std::function<test::ScriptedJobLink::Answer(Bytes request)> onExchange = {})
    {
        std::vector<std::uint32_t> starts;
        link.onExchange = [&](Bytes request) {
            starts.push_back(requestedStart(request));
            return onExchange ? onExchange(request) : test::ScriptedJobLink::Answer{SessionOutcome::Failure, {}, 3};
        };
        EXPECT_EQ(jobs.size(), 1u);
        if (jobs.empty())
            return starts;
        const std::shared_ptr<DeviceJob> job = jobs.front();
        jobs.erase(jobs.begin());
        job->run(link);
        return starts;
    }

    void openWithPort() { session.open(InstrumentId{1, 5}, QStringLiteral("/shots/")); }

    // One whole image in pieces of `maxPixels`; the request starts of the chain.
    std::vector<std::uint32_t> fetchImage(const ScreenPixels& pixels, std::uint32_t maxPixels)
    {
        session.startImage();
        return runJob([&](Bytes request) { return pieceOf(pixels, request, maxPixels); });
    }

    bool shows(const ScreenPixels& pixels) const
    {
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x) {
                const std::uint8_t* p = session.bitmap().data() + screen_bitmap::screenPixelOffset(x, y);
                if (BgrColour{p[0], p[1], p[2]} != expandRgb565(pixels[std::size_t(y * kScreenWidth + x)]))
                    return false;
            }
        return true;
    }

    bool logged(const QString& text) const
    {
        return std::any_of(log.history().begin(), log.history().end(),
                           [&](const QString& line) { return line.endsWith(QStringLiteral(": ") + text); });
    }

    test::ScriptedInstruments instruments;
    std::vector<std::shared_ptr<DeviceJob>>& jobs = instruments.jobs; // handed to the worker, not yet run
    std::vector<bool>& modes = instruments.holds; // every change: true discovery held, false released
    MessageLog log;
    LiveScreen session{instruments, log};
    test::ScriptedJobLink link;
    bool portOpens = true;
    int opens = 0;
    int closes = 0;
    int closedCount = 0;
    int shownSignals = 0;
};

TEST_F(LiveScreenTest, ImageIsFetchedAsAChainOfPiecesFromPixelZeroTo76800)
{
    session.open(InstrumentId{1, 5}, QStringLiteral("/shots/"));
    EXPECT_EQ(modes, std::vector<bool>{true});
    EXPECT_TRUE(session.timerActive());
    EXPECT_TRUE(logged(QStringLiteral("Opening the instrument screenshot window ''ULTRIK-2.2 №005''")));
    EXPECT_TRUE(jobs.empty()); // the first image waits for the timer

    const auto first = picture(100);
    const auto starts = fetchImage(*first, 20000);
    ASSERT_EQ(starts, (std::vector<std::uint32_t>{0, 20000, 40000, 60000}));
    EXPECT_EQ(opens, 1);
    ASSERT_TRUE(session.portOpen());
    EXPECT_EQ(session.imagesFetched(), 1);
    EXPECT_TRUE(shows(*first));
    EXPECT_TRUE(jobs.empty()); // nothing outstanding while the next image waits
    EXPECT_TRUE(session.timerActive());

    // The next image starts at pixel 0 again, over the port already open; its pieces need not
    // end on round numbers.
    const auto second = picture(7);
    const auto again = fetchImage(*second, 30001);
    ASSERT_EQ(again, (std::vector<std::uint32_t>{0, 30001, 60002}));
    EXPECT_EQ(opens, 1);
    EXPECT_TRUE(shows(*second));
    EXPECT_EQ(closedCount, 0);
    EXPECT_FALSE(session.mayClose());
}

TEST_F(LiveScreenTest, PauseKeepsTheLastImageWhilePiecesKeepArriving)
{
    openWithPort();
    const auto a = picture(1), b = picture(2), c = picture(3);
    fetchImage(*a, 40000);
    ASSERT_TRUE(shows(*a));

    EXPECT_TRUE(session.togglePause());
    const int signalsBefore = shownSignals;
    fetchImage(*b, 40000);
    EXPECT_EQ(session.imagesFetched(), 2);
    EXPECT_EQ(session.imagesShown(), 1);
    EXPECT_EQ(shownSignals, signalsBefore);
    EXPECT_TRUE(shows(*a));

    EXPECT_FALSE(session.togglePause());
    fetchImage(*c, 40000);
    EXPECT_TRUE(shows(*c));
    EXPECT_EQ(session.imagesShown(), 2);
}

TEST_F(LiveScreenTest, CloseRequestDuringFetchingClosesOnlyAfterTheExchangeAnswers)
{
    openWithPort();
    const auto a = picture(1);
    session.startImage();
    const auto starts = runJob([&](Bytes request) {
        if (requestedStart(request) == 0)
            return pieceOf(*a, request, 10000);
        // The second piece request is out when the window asks to close.
        EXPECT_FALSE(session.requestClose());
        EXPECT_TRUE(session.pendingJob()->stopRequested());
        EXPECT_FALSE(session.mayClose());
        EXPECT_EQ(closedCount, 0);
        return test::ScriptedJobLink::Answer{SessionOutcome::Stopped, {}, 1};
    });
    EXPECT_EQ(starts, (std::vector<std::uint32_t>{0, 10000}));

    // The running exchange ended as stopped: the port is closed, then the window goes.
    EXPECT_EQ(closedCount, 0);
    EXPECT_EQ(closes, 0);
    runJob();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(closedCount, 1);
    EXPECT_TRUE(session.mayClose());
    EXPECT_FALSE(session.running());
    EXPECT_EQ(modes, (std::vector<bool>{true, false}));
    EXPECT_TRUE(logged(QStringLiteral("Closing the instrument screenshot window ''ULTRIK-2.2 №005''")));
    EXPECT_FALSE(session.deviceLost());
    // A late report after closing changes nothing.
    session.onPortClosed();
    EXPECT_EQ(closedCount, 1);
    EXPECT_TRUE(jobs.empty());
}

TEST_F(LiveScreenTest, CloseRequestBetweenImagesClosesThePortWithoutAnotherPiece)
{
    openWithPort();
    fetchImage(*picture(1), 76800);
    ASSERT_TRUE(session.timerActive());
    EXPECT_FALSE(session.requestClose());
    session.startImage();
    EXPECT_TRUE(runJob().empty()); // no piece
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(closedCount, 1);
}

TEST_F(LiveScreenTest, PortNotOpenedClosesTheWindowAtOnce)
{
    session.open(InstrumentId{1, 5}, QString());
    session.startImage();
    portOpens = false;
    EXPECT_TRUE(runJob().empty());
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(closedCount, 1);
    EXPECT_TRUE(session.mayClose());
    EXPECT_FALSE(session.portOpen());
    EXPECT_FALSE(session.timerActive());
    EXPECT_TRUE(jobs.empty());
    EXPECT_EQ(modes, (std::vector<bool>{true, false}));
    EXPECT_TRUE(logged(QStringLiteral("Closing the instrument screenshot window ''ULTRIK-2.2 №005''")));
}

TEST_F(LiveScreenTest, FailedOrMalformedPieceClosesThePort)
{
    using Answer = test::ScriptedJobLink::Answer;
    struct Case {
        const char* what;
        Answer answer;
        bool deviceLost; // said so in the log, and to the window
    };
    // S = 0, two unused bytes, N = 10, P = 1, R = 0, palette, codes.
    const std::uint8_t runBitsZero[] = {0, 0, 0, 0, 0, 10, 0, 0, 1, 0, 0, 0, 0, 0};
    // Start 0 again with one pixel: the chain would not move on.
    const std::uint8_t anotherStart[] = {0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0x00, 0x40};
    const Case cases[] = {
        {"three tries failed", Answer{SessionOutcome::Failure, {}, 3}, true},
        {"run bits 0", Answer{SessionOutcome::Success, encodeScreenAnswer(0, runBitsZero)}, false},
        {"piece from another start", Answer{SessionOutcome::Success, encodeScreenAnswer(0, anotherStart)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        closedCount = 0;
        closes = 0;
        session.open(InstrumentId{0, 1}, QString());
        session.startImage();
        const auto a = picture(4);
        // The first piece is sound, so the faulty one continues a chain.
        const auto starts =
            runJob([&](Bytes request) { return requestedStart(request) == 0 ? pieceOf(*a, request, 5000) : c.answer; });
        EXPECT_EQ(starts, (std::vector<std::uint32_t>{0, 5000}));
        EXPECT_EQ(session.imagesFetched(), 0);
        EXPECT_EQ(closedCount, 0);
        runJob(); // the closing
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(closedCount, 1);
        EXPECT_EQ(session.deviceLost(), c.deviceLost);
        const QString closing = QStringLiteral(": Closing the instrument screenshot window ''ULTRIK-2.1 №001''");
        EXPECT_TRUE(
            log.history().back().endsWith(c.deviceLost ? closing + QStringLiteral(": device disconnected") : closing))
            << log.history().back().toStdString();
    }
}

TEST_F(LiveScreenTest, SavingAppendsBmpUnlessTheExtensionIsExactlyBmpAndLogsTheOutcome)
{
    QTemporaryDir dir;
    openWithPort();
    fetchImage(*picture(9), 76800);
    const QString folder = dir.path() + u'/';

    struct Case {
        const char* chosen;
        const char* written;
    };
    const Case cases[] = {{"shot", "shot.bmp"},
                          {"shot.BMP", "shot.BMP.bmp"},
                          {"shot.bmp", "shot.bmp"},
                          {"a.bmp.txt", "a.bmp.txt.bmp"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        const QString written = session.saveAs(folder + QLatin1String(c.chosen));
        EXPECT_EQ(written, folder + QLatin1String(c.written));
        QFile file(written);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        ASSERT_EQ(bytes.size(), 237222);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), reinterpret_cast<const char*>(session.bitmap().data())));
        EXPECT_TRUE(logged(QStringLiteral("Instrument screen image saved to file ''") + QLatin1String(c.written)
                           + QStringLiteral("''")));
    }
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("shot.BMP")));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3); // no temporary file is left behind

    // A folder that does not exist: the failure line, no file, the folder offered stays.
    session.saveAs(dir.path() + QStringLiteral("/missing/shot"));
    EXPECT_TRUE(logged(QStringLiteral("Error saving instrument screenshot image ''shot.bmp'': folder not found")));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/missing/shot.bmp")));
    EXPECT_EQ(session.screenshotsFolder(), folder);

    // Through the dialog: the folder and "Screenshot.bmp" are offered; cancelling writes nothing.
    test::ScriptedPrompts prompts;
    prompts.saveChoices = {QString(), folder + QStringLiteral("sub")};
    EXPECT_EQ(session.saveToFile(prompts), SaveOutcome::cancelled());
    EXPECT_EQ(session.saveToFile(prompts), SaveOutcome::done());
    ASSERT_EQ(prompts.dialogs.size(), 2u);
    EXPECT_EQ(prompts.dialogs[0].folder, folder);
    EXPECT_EQ(prompts.dialogs[0].suggestedName, QStringLiteral("Screenshot.bmp"));
    EXPECT_EQ(prompts.dialogs[0].title, Text::ScreenSaveAs);
    EXPECT_EQ(prompts.dialogs[0].filter, Text::ScreenSaveFilter);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("sub.bmp")));
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(LiveScreenTest, SavingOverAnOlderFileThatCannotBeReplacedKeepsIt)
{
    QTemporaryDir dir;
    openWithPort();
    fetchImage(*picture(9), 76800);
    // A folder in the way of the target: the write fails and what was there stays.
    const QString target = dir.path() + QStringLiteral("/taken.bmp");
    ASSERT_TRUE(QDir().mkpath(target));
    EXPECT_TRUE(session.saveAs(target).isEmpty());
    EXPECT_TRUE(QFileInfo(target).isDir());
    EXPECT_TRUE(logged(QStringLiteral("Error saving instrument screenshot image ''taken.bmp'': it is a folder")));
}

} // namespace
