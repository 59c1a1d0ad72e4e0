// The screen session driven by scripted worker outcomes: the piece chain of one image, pausing,
// the close request, a port that does not open, failed and malformed pieces, saving the bitmap.

#include "core/protocol/Frame.h"
#include "core/protocol/Messages.h"
#include "core/session/MessageLog.h"
#include "core/session/ScreenSession.h"

#include "CoreApplication.h"
#include "ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

using namespace ultrik2;

// Lets gtest print QString values in failed assertions as quoted text converted with toStdString.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Bands of 12 colours (a piece's palette holds 16) shifted from row to row, so a piece written
// at the wrong place shows.
std::unique_ptr<ScreenPixels> picture(std::uint16_t seed)
{
    // Each pixel is seed * 0x1003 plus a band step of 0x0841, where band = (i / 40 + i /
    // kScreenWidth) % 12. Pixel 0 is band 0 and pixel 40 is band 1. Pixel 320, the first of row 1,
    // is band 8 + 1 = 9. So the same column gets a different band on each row, and a piece placed
    // one row off would not match.
    auto p = std::make_unique<ScreenPixels>();
    for (std::uint32_t i = 0; i < kScreenPixelCount; ++i)
        (*p)[i] = std::uint16_t(seed * 0x1003 + (i / 40 + i / kScreenWidth) % 12 * 0x0841);
    return p;
}

// Reads the start pixel from the request frame the session prepared. 0xFFFFFFFF when the frame
// does not decode, a value no start in the chain can equal.
std::uint32_t requestedStart(const ExchangeSlot& slot)
{
    return decodeScreenImageRequest(Bytes(slot.requestFrame.data(), slot.requestLength)).value_or(0xFFFFFFFF);
}

// One session wired to the fixture's slot, log and mode recorder. Tests play the worker by
// clearing the slot's request code, filling receivedFrame and calling onScreenAnswered.
class ScreenSessionTest : public ::testing::Test {
protected:
    ScreenSessionTest()
    {
        // English, so the literal texts checked by logged() match the log lines.
        log.setLanguage(Language::English);
        QObject::connect(&session, &ScreenSession::closed, [this] { ++closedCount; });
        QObject::connect(&session, &ScreenSession::imageShown, [this] { ++shownSignals; });
    }

    // The worker's answer to the prepared piece request: the next `maxPixels` pixels of `pixels`.
    void answerPiece(const ScreenPixels& pixels, std::uint32_t maxPixels)
    {
        // The session must have prepared a piece request. Clearing the code first means any code
        // seen afterwards is the one the session prepares in reply to this answer.
        ASSERT_EQ(slot.requestCode(), kScreenExchange);
        slot.clearRequestCode();
        // A palette limit of 16 and 7 run bits, starting exactly where the session asked, so a
        // correct session always gets a piece that continues its chain.
        const auto piece = encodeScreenPiece(pixels, requestedStart(slot), 16, 7, maxPixels);
        ASSERT_TRUE(piece);
        const auto answer = encodeScreenAnswer(0, piece->payload);
        std::copy(answer.begin(), answer.end(), slot.receivedFrame.begin());
        slot.receivedLength = std::uint16_t(answer.size());
        // The frame is already in receivedFrame when the session is told of success; it reads it
        // from there.
        session.onScreenAnswered(kScreenExchange, SessionOutcome::Success);
    }

    // Opens the session and the port: the first piece request is prepared.
    void openWithPort()
    {
        // Opening alone switches the mode and starts the timer. startImage is what prepares the
        // open-port request.
        session.open(5, 1, QStringLiteral("/shots/"));
        session.startImage();
        ASSERT_EQ(slot.requestCode(), kScreenOpenPort);
        slot.clearRequestCode();
        session.onScreenAnswered(kScreenOpenPort, SessionOutcome::Success);
    }

    // One whole image in pieces of `maxPixels`; the request starts of the chain.
    std::vector<std::uint32_t> fetchImage(const ScreenPixels& pixels, std::uint32_t maxPixels)
    {
        // Stops when the fetched count rises, when the session no longer asks for a piece, or
        // after 1000 requests, so a chain that never ends fails the test instead of hanging it.
        std::vector<std::uint32_t> starts;
        const int fetched = session.imagesFetched();
        while (session.imagesFetched() == fetched && slot.requestCode() == kScreenExchange && starts.size() < 1000) {
            starts.push_back(requestedStart(slot));
            answerPiece(pixels, maxPixels);
        }
        return starts;
    }

    bool shows(const ScreenPixels& pixels) const
    {
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x) {
                // Checks every screen pixel through screenPixelOffset against the RGB565
                // expansion, so it tests both the placement in the bitmap and the colour.
                const std::uint8_t* p = session.bitmap().data() + screen_bitmap::screenPixelOffset(x, y);
                if (BgrColour{p[0], p[1], p[2]} != expandRgb565(pixels[std::size_t(y * kScreenWidth + x)]))
                    return false;
            }
        return true;
    }

    bool logged(const QString& text) const
    {
        // Matches the end of each line after ": ", so whatever the log puts before the message
        // text does not matter.
        return std::any_of(log.history().begin(), log.history().end(),
                           [&](const QString& line) { return line.endsWith(QStringLiteral(": ") + text); });
    }

    ExchangeSlot slot;
    // Collects every mode switch in order.
    std::vector<bool> modes; // every switch: true screen, false discovery
    MessageLog log;
    // Declared after slot, modes and log: members are built in declaration order, and the session
    // refers to all three from its constructor on.
    ScreenSession session{slot, [this](bool screen) { modes.push_back(screen); }, log};
    int closedCount = 0;
    int shownSignals = 0;
};

TEST_F(ScreenSessionTest, ImageIsFetchedAsAChainOfPiecesFromPixelZeroTo76800)
{
    session.open(5, 1, QStringLiteral("/shots/"));
    // Opening switches to screen mode once and does nothing else to the port.
    EXPECT_EQ(modes, std::vector<bool>{true});
    EXPECT_TRUE(session.timerActive());
    EXPECT_TRUE(logged(QStringLiteral("Opening the instrument screenshot window ''ULTRIK-2.2 №005''")));
    session.startImage();
    EXPECT_EQ(slot.requestCode(), kScreenOpenPort);
    slot.clearRequestCode();
    session.onScreenAnswered(kScreenOpenPort, SessionOutcome::Success);
    ASSERT_TRUE(session.portOpen());

    const auto first = picture(100);
    const auto starts = fetchImage(*first, 20000);
    // 76800 pixels in pieces of at most 20000: three full pieces, then a last one of 16800
    // starting at 60000.
    ASSERT_EQ(starts, (std::vector<std::uint32_t>{0, 20000, 40000, 60000}));
    EXPECT_EQ(session.imagesFetched(), 1);
    EXPECT_TRUE(shows(*first));
    // Between images no request stays in the slot. The next piece chain waits for the next
    // startImage.
    EXPECT_EQ(slot.requestCode(), 0); // nothing outstanding while the next image waits
    EXPECT_TRUE(session.timerActive());

    // The next image starts at pixel 0 again, over the port already open; its pieces need not
    // end on round numbers.
    session.startImage();
    const auto second = picture(7);
    const auto again = fetchImage(*second, 30001);
    // 30001 does not divide 76800, so the last piece at 60002 is shorter (16798 pixels) and still
    // ends the image.
    ASSERT_EQ(again, (std::vector<std::uint32_t>{0, 30001, 60002}));
    EXPECT_TRUE(shows(*second));
    EXPECT_EQ(closedCount, 0);
    // An open session with its port open refuses to close straight away.
    EXPECT_FALSE(session.mayClose());
}

TEST_F(ScreenSessionTest, PauseKeepsTheLastImageWhilePiecesKeepArriving)
{
    openWithPort();
    const auto a = picture(1), b = picture(2), c = picture(3);
    fetchImage(*a, 40000);
    ASSERT_TRUE(shows(*a));

    // Pausing still fetches images and counts them, but neither redraws the bitmap nor emits
    // imageShown.
    EXPECT_TRUE(session.togglePause());
    const int signalsBefore = shownSignals;
    session.startImage();
    fetchImage(*b, 40000);
    EXPECT_EQ(session.imagesFetched(), 2);
    EXPECT_EQ(session.imagesShown(), 1);
    EXPECT_EQ(shownSignals, signalsBefore);
    EXPECT_TRUE(shows(*a));

    // togglePause returns the new paused state: false here, so the next image is shown again.
    EXPECT_FALSE(session.togglePause());
    session.startImage();
    fetchImage(*c, 40000);
    EXPECT_TRUE(shows(*c));
    EXPECT_EQ(session.imagesShown(), 2);
}

TEST_F(ScreenSessionTest, CloseRequestDuringFetchingClosesOnlyAfterTheExchangeAnswers)
{
    openWithPort();
    const auto a = picture(1);
    answerPiece(*a, 10000); // the second piece request is out
    ASSERT_EQ(slot.requestCode(), kScreenExchange);

    // Returns false because an exchange is still running. The session can only raise stopRequest
    // for the worker and wait for the outcome.
    EXPECT_FALSE(session.requestClose());
    EXPECT_TRUE(slot.stopRequest.load());
    EXPECT_FALSE(session.mayClose());
    EXPECT_EQ(closedCount, 0);

    // The worker's running exchange ends as stopped: the port is closed, then the window goes.
    slot.clearRequestCode();
    // A stopped exchange leads to a close-port request, not another piece; the window closes only
    // after that answer.
    session.onScreenAnswered(kScreenExchange, SessionOutcome::Stopped);
    EXPECT_EQ(slot.requestCode(), kScreenClosePort);
    EXPECT_EQ(closedCount, 0);
    slot.clearRequestCode();
    session.onScreenAnswered(kScreenClosePort, SessionOutcome::Success);
    EXPECT_EQ(closedCount, 1);
    EXPECT_TRUE(session.mayClose());
    EXPECT_FALSE(session.running());
    // Closing switches back to discovery mode, so the record holds exactly one switch each way.
    EXPECT_EQ(modes, (std::vector<bool>{true, false}));
    EXPECT_TRUE(logged(QStringLiteral("Closing the instrument screenshot window ''ULTRIK-2.2 №005''")));
    // A late answer after closing changes nothing.
    session.onScreenAnswered(kScreenClosePort, SessionOutcome::Success);
    EXPECT_EQ(closedCount, 1);
}

TEST_F(ScreenSessionTest, CloseRequestBetweenImagesClosesThePortWithoutAnotherPiece)
{
    openWithPort();
    fetchImage(*picture(1), 76800);
    ASSERT_TRUE(session.timerActive());
    // With no exchange running the session still refuses at once. The pending close is carried out
    // on the next timer tick.
    EXPECT_FALSE(session.requestClose());
    session.startImage();
    // That tick prepares a close-port request in place of the first piece of a new image.
    EXPECT_EQ(slot.requestCode(), kScreenClosePort);
    slot.clearRequestCode();
    session.onScreenAnswered(kScreenClosePort, SessionOutcome::Success);
    EXPECT_EQ(closedCount, 1);
}

TEST_F(ScreenSessionTest, PortNotOpenedClosesTheWindowAtOnce)
{
    session.open(5, 1, QString());
    session.startImage();
    slot.clearRequestCode();
    // A failed port opening closes at once with no close-port exchange, and the timer stops.
    session.onScreenAnswered(kScreenOpenPort, SessionOutcome::Failure);
    EXPECT_EQ(closedCount, 1);
    EXPECT_TRUE(session.mayClose());
    EXPECT_FALSE(session.portOpen());
    EXPECT_FALSE(session.timerActive());
    EXPECT_EQ(slot.requestCode(), 0);
    EXPECT_EQ(modes, (std::vector<bool>{true, false}));
    EXPECT_TRUE(logged(QStringLiteral("Closing the instrument screenshot window ''ULTRIK-2.2 №005''")));
}

TEST_F(ScreenSessionTest, FailedOrMalformedPieceClosesThePort)
{
    struct Case {
        const char* what;
        std::function<void(ExchangeSlot&)> answer;
        SessionOutcome outcome;
    };
    const Case cases[] = {
        {"three tries failed", [](ExchangeSlot&) {}, SessionOutcome::Failure},
        {"run bits 0",
         [](ExchangeSlot& s) {
             // S = 0, two unused bytes, N = 10, P = 1, R = 0, palette, codes.
             const std::uint8_t encoding[] = {0, 0, 0, 0, 0, 10, 0, 0, 1, 0, 0, 0, 0, 0};
             const auto f = encodeScreenAnswer(0, encoding);
             std::copy(f.begin(), f.end(), s.receivedFrame.begin());
             s.receivedLength = std::uint16_t(f.size());
         },
         SessionOutcome::Success},
        {"piece from another start",
         [](ExchangeSlot& s) {
             // Start 0 again with one pixel: the chain would not move on.
             const std::uint8_t encoding[] = {0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0x00, 0x40};
             const auto f = encodeScreenAnswer(0, encoding);
             std::copy(f.begin(), f.end(), s.receivedFrame.begin());
             s.receivedLength = std::uint16_t(f.size());
         },
         SessionOutcome::Success},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExchangeSlot s;
        MessageLog l;
        ScreenSession screen(
            s, [](bool) {}, l);
        int closed = 0;
        QObject::connect(&screen, &ScreenSession::closed, [&] { ++closed; });
        screen.open(1, 0, QString());
        screen.startImage();
        s.clearRequestCode();
        screen.onScreenAnswered(kScreenOpenPort, SessionOutcome::Success);
        const auto a = picture(4);
        // The first piece is sound, so the faulty one continues a chain.
        const auto piece = encodeScreenPiece(*a, 0, 16, 7, 5000);
        const auto f = encodeScreenAnswer(0, piece->payload);
        std::copy(f.begin(), f.end(), s.receivedFrame.begin());
        s.receivedLength = std::uint16_t(f.size());
        s.clearRequestCode();
        screen.onScreenAnswered(kScreenExchange, SessionOutcome::Success);
        ASSERT_EQ(s.requestCode(), kScreenExchange);
        s.clearRequestCode();
        c.answer(s);
        screen.onScreenAnswered(kScreenExchange, c.outcome);
        EXPECT_EQ(s.requestCode(), kScreenClosePort);
        // A chain broken midway counts no image.
        EXPECT_EQ(screen.imagesFetched(), 0);
        s.clearRequestCode();
        screen.onScreenAnswered(kScreenClosePort, SessionOutcome::Success);
        EXPECT_EQ(closed, 1);
    }
}

TEST_F(ScreenSessionTest, SavingAppendsBmpUnlessTheExtensionIsExactlyBmpAndLogsTheOutcome)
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
        // 54 header bytes plus 244 rows of 324 * 3 = 972 bytes: 54 + 237168 = 237222.
        ASSERT_EQ(bytes.size(), 237222);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), reinterpret_cast<const char*>(session.bitmap().data())));
        EXPECT_TRUE(logged(QStringLiteral("Instrument screen image saved to file ''") + QLatin1String(c.written)
                           + QStringLiteral("''")));
    }
    // The extension test is case-sensitive, so "shot.BMP" gets ".bmp" added and no file of that
    // exact name appears.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("shot.BMP")));
    // shot.bmp is written twice and replaced the second time, leaving shot.bmp, shot.BMP.bmp and
    // a.bmp.txt.bmp.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3); // no temporary file is left behind

    // A folder that does not exist: the failure line, no file, the folder offered stays.
    session.saveAs(dir.path() + QStringLiteral("/missing/shot"));
    EXPECT_TRUE(logged(QStringLiteral("Error saving instrument screenshot image ''shot.bmp'': folder not found")));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/missing/shot.bmp")));
    // A failed save keeps the last folder that worked as the one offered next.
    EXPECT_EQ(session.screenshotsFolder(), folder);

    // Through the dialog: the folder and "Screenshot.bmp" are offered; cancelling writes nothing.
    test::ScriptedPrompts prompts;
    // The first empty choice stands for a cancelled dialog; the second saves "sub", written as
    // sub.bmp.
    prompts.saveChoices = {QString(), folder + QStringLiteral("sub")};
    EXPECT_EQ(session.saveToFile(prompts), SaveOutcome::cancelled());
    EXPECT_EQ(session.saveToFile(prompts), SaveOutcome::done());
    ASSERT_EQ(prompts.dialogs.size(), 2u);
    EXPECT_EQ(prompts.dialogs[0].folder, folder);
    EXPECT_EQ(prompts.dialogs[0].suggestedName, QStringLiteral("Screenshot.bmp"));
    EXPECT_EQ(prompts.dialogs[0].title, Text::ScreenSaveAs);
    EXPECT_EQ(prompts.dialogs[0].filter, Text::ScreenSaveFilter);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("sub.bmp")));
    // A successful save through the dialog shows no message box; the outcome goes only to the log.
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(ScreenSessionTest, SavingOverAnOlderFileThatCannotBeReplacedKeepsIt)
{
    QTemporaryDir dir;
    openWithPort();
    fetchImage(*picture(9), 76800);
    // A folder in the way of the target: the write fails and what was there stays.
    const QString target = dir.path() + QStringLiteral("/taken.bmp");
    // A directory at the target path makes the write fail. It must still be a directory
    // afterwards, so the failed save neither removed nor replaced it.
    ASSERT_TRUE(QDir().mkpath(target));
    EXPECT_TRUE(session.saveAs(target).isEmpty());
    EXPECT_TRUE(QFileInfo(target).isDir());
    EXPECT_TRUE(logged(QStringLiteral("Error saving instrument screenshot image ''taken.bmp'': it is a folder")));
}

} // namespace
