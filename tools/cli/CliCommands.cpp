/*
 * Parses the raw arguments and runs each command over the ThreadCdc worker. run reads the
 * language, one command word and an optional port, then dispatches to listDevices or setClock.
 * Both commands build a worker whose ports are the enumerated instrument ports plus any named
 * port. They then block on a local event loop until the first discovery finishes and read the
 * worker's DeviceList. setClock also selects the named port, requests the clock in clock mode,
 * waits for the answer and returns the worker to discovery mode. Every path stops the worker
 * before returning.
 */
#include "CliCommands.h"

#include "core/protocol/ClockOutcome.h"
#include "core/session/DeviceList.h"
#include "device/Discovery.h"
#include "device/SerialTransport.h"
#include "device/ThreadCdc.h"

#include <QEventLoop>

namespace ultrik2::cli {

namespace {

// The worker with this machine's ports, plus a port named on the command line.
std::unique_ptr<ThreadCdc> makeWorker(const QString& extraPort)
{
    auto worker = std::make_unique<ThreadCdc>(
        [] { return std::unique_ptr<Transport>(new SerialTransport); },
        [extraPort] {
            // The list is built each time the worker calls this. A named port is appended only
            // when it is not already listed: ports {A, B} with extraPort B stay {A, B}, and with C
            // become {A, B, C}.
            QStringList ports = enumerateInstrumentPorts();
            if (!extraPort.isEmpty() && !ports.contains(extraPort))
                ports.append(extraPort);
            return ports;
        });
    return worker;
}

// Starts the worker and returns once the first discovery is in the device list.
void firstDiscovery(ThreadCdc& worker)
{
    QEventLoop loop;
    // Connected before start so the first discoveryFinished cannot be missed.
    QObject::connect(&worker, &ThreadCdc::discoveryFinished, &loop, &QEventLoop::quit);
    worker.start();
    loop.exec();
}

Output failure(const QString& text)
{
    // Here `out` is a QString and the message gets its trailing newline; exit code 1.
    return Output{QString(), text + QLatin1Char('\n'), kExitFailed};
}

} // namespace

QString usage()
{
    // The same text serves --help, on standard output with exit 0, and every wrong usage, on
    // standard error with exit 2.
    return QStringLiteral(
        "Usage: ultrik2-cli [--lang ru|en] devices\n"
        "       ultrik2-cli [--lang ru|en] clock [--port NAME]\n"
        "\n"
        "  devices       list the connected instruments: port, model and device number\n"
        "  clock         set the clock of the selected (first) instrument, or of the one on\n"
        "                port NAME, to this computer's local time\n"
        "  --lang ru|en  language of the output (Russian by default)\n"
        "\n"
        "Instruments are the serial ports of USB vendor 0483, product 5740, then the ports\n"
        "listed in the environment variable ULTRIK2_PORTS.\n"
        "Exit codes: 0 done, 1 the operation failed, 2 wrong usage.\n");
}

Output listDevices(Language language)
{
    auto worker = makeWorker(QString());
    worker->deviceList().setLanguage(language);
    firstDiscovery(*worker);
    // The worker is stopped before its list is read; the list stays in the worker object.
    worker->stop();

    const DeviceList& list = worker->deviceList();
    Output result;
    // No instruments is not a failure: the not-connected text goes to standard output with exit
    // code 0.
    if (!list.selectedDevice().connected()) {
        result.out = textFor(Text::MsgDeviceNotConnected, language) + QLatin1Char('\n');
        return result;
    }
    // Each listed entry gives one line: port, a tab, then the identity built from its serial and
    // model.
    for (std::size_t n = 0; n < list.listCount(); ++n) {
        const DeviceEntry& e = list.previousDevices()[n];
        result.out += e.portName + QLatin1Char('\t') + deviceIdentity(e.serial, e.model, language) + QLatin1Char('\n');
    }
    return result;
}

Output setClock(Language language, const QString& port)
{
    auto worker = makeWorker(port);
    worker->deviceList().setLanguage(language);
    firstDiscovery(*worker);

    DeviceList& list = worker->deviceList();
    // The scan runs only when a port is named and some device is connected; it has no break, so
    // the last matching entry's index is kept.
    if (!port.isEmpty() && list.selectedDevice().connected()) {
        int index = -1;
        for (std::size_t n = 0; n < list.listCount(); ++n)
            if (list.previousDevices()[n].portName == port)
                index = int(n);
        // A named port absent from the list is refused with the same not-connected text.
        if (index < 0) {
            worker->stop();
            return failure(textFor(Text::MsgDeviceNotConnected, language));
        }
        worker->selectDeviceByIndex(index);
    }
    // Catches an empty port with nothing connected, and a named port when no device is connected
    // at all.
    if (!list.selectedDevice().connected()) {
        worker->stop();
        return failure(textFor(Text::MsgDeviceNotConnected, language));
    }

    ClockOutcome outcome;
    QEventLoop loop;
    // The connection is made before the request so the clockAnswered signal reaches the loop;
    // clockOutcome turns the bool into the message to show.
    QObject::connect(worker.get(), &ThreadCdc::clockAnswered, &loop, [&](bool set) {
        outcome = clockOutcome(set);
        loop.quit();
    });
    // The clock is requested first, then the worker is put into clock mode; once answered it goes
    // back to discovery mode before stopping.
    worker->requestClock();
    worker->setMode(WorkerMode::modeClock);
    loop.exec();
    worker->setMode(WorkerMode::modeDiscovery);
    worker->stop();

    // A refused clock puts its message on standard error with exit 1; a set clock puts it on
    // standard output with exit 0.
    if (!outcome.set)
        return failure(textFor(outcome.messageText, language));
    return Output{textFor(outcome.messageText, language) + QLatin1Char('\n'), QString(), kExitSuccess};
}

Output run(const QStringList& arguments)
{
    Language language = Language::Russian;
    QString command;
    QString port;
    bool portGiven = false;
    // Wrong usage prints the usage text on standard error with exit code 2.
    const Output wrongUsage{QString(), usage(), kExitUsage};

    // Index 0 is the program name; options may come before or after the command word.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // Help wins only if nothing earlier failed: "bogus --help" stops at "bogus" with wrong
        // usage.
        if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            return Output{usage(), QString(), kExitSuccess};
        if (a == QLatin1String("--lang") || a == QLatin1String("--port")) {
            // An option given as the last argument has no value and is wrong usage.
            if (i + 1 >= arguments.size())
                return wrongUsage;
            const QString value = arguments[++i];
            if (a == QLatin1String("--lang")) {
                if (value == QLatin1String("ru"))
                    language = Language::Russian;
                else if (value == QLatin1String("en"))
                    language = Language::English;
                else
                    return wrongUsage;
            } else {
                // An empty or repeated --port is refused, while a repeated --lang simply keeps its
                // last value.
                if (value.isEmpty() || portGiven)
                    return wrongUsage;
                port = value;
                portGiven = true;
            }
        } else if (command.isEmpty() && (a == QLatin1String("devices") || a == QLatin1String("clock"))) {
            command = a;
        } else {
            return wrongUsage;
        }
    }
    // devices takes no port, so "devices --port X" falls through to wrong usage.
    if (command == QLatin1String("devices") && !portGiven)
        return listDevices(language);
    if (command == QLatin1String("clock"))
        return setClock(language, port);
    // No command word at all also ends here.
    return wrongUsage;
}

} // namespace ultrik2::cli
