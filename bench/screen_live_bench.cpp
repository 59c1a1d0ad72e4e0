// The live screen of the program: the screen window of the running shell against the instrument
// named in ULTRIK2_PORTS, with the images it fetches and shows per second and the CPU the whole
// process uses meanwhile. Compare with `ultrik2-emulator-loop PORT --screen SECONDS`, the bare
// loop over the same pieces.
//
//   ULTRIK2_PORTS=PORT screen_live_bench [SECONDS]

#include "device/InstrumentService.h"
#include "ui/AppShell.h"
#include "ui/ScreenWindow.h"

#include "core/instrument/LiveScreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop as the program does (blocked until something happens) until `done` holds,
// looking every 50 ms, or `ms` passed.
bool runUntil(const std::function<bool()>& done, int ms)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(50);
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
    return done();
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    QTemporaryDir docs;
    ultrik2::AppShell shell(docs.path() + QStringLiteral("/"));
    shell.start();
    if (!runUntil([&] { return shell.instruments().selectedDevice().connected(); }, 15000)) {
        std::fputs("no instrument in ULTRIK2_PORTS\n", stderr);
        return 1;
    }
    ultrik2::LiveScreen& session = shell.liveScreen();
    shell.screenWindow().show();
    // One second to settle, then the measured run.
    runUntil([] { return false; }, 1000);
    const int fetched = session.imagesFetched();
    const int shown = session.imagesShown();
    const double cpu = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    runUntil([] { return false; }, int(seconds * 1000));
    const double elapsed = double(wall.elapsed()) / 1000.0;
    const double used = cpuSeconds() - cpu;
    std::printf("%d images fetched, %d shown in %.2f s: %.1f fetched and %.1f shown per second; "
                "CPU %.2f s = %.0f %% of one core\n",
                session.imagesFetched() - fetched, session.imagesShown() - shown, elapsed,
                (session.imagesFetched() - fetched) / elapsed, (session.imagesShown() - shown) / elapsed, used,
                100.0 * used / elapsed);
    session.requestClose();
    runUntil([&] { return !session.running(); }, 5000);
    return 0;
}
