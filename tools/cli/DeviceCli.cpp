#include "DeviceCli.h"

#include "core/protocol/ClockJob.h"
#include "core/protocol/ClockOutcome.h"
#include "device/InstrumentService.h"

#include "core/instrument/DeviceList.h"

#include <QEventLoop>

namespace ultrik2::cli {

namespace {

// One line per identified instrument: port name, a tab, model name + " №" + device number;
// the not-connected text when there is none.
Output listDevices(const Invocation& in)
{
    if (!in.positional.isEmpty())
        return in.usageError(QStringLiteral("devices takes no arguments"));
    DiscoveryResult found;
    startInstruments(QString(), in.language, &found)->stop();

    if (found.deviceCount == 0)
        return success(textFor(Text::MsgDeviceNotConnected, in.language) + u'\n');
    QString text;
    for (std::size_t n = 0; n < found.deviceCount; ++n) {
        const DeviceEntry& e = found.devices[n];
        text += e.portName + u'\t' + deviceIdentity(e.instrument, in.language) + u'\n';
    }
    return success(text);
}

// Sets the clock of the instrument on --port, or of the selected (first) one.
Output setClock(const Invocation& in)
{
    if (!in.positional.isEmpty())
        return in.usageError(QStringLiteral("clock takes no arguments"));
    const QString port = in.value(QStringLiteral("port"));
    auto instruments = startInstruments(port, in.language);
    if (!selectInstrument(*instruments, port)) {
        instruments->stop();
        return failure(textFor(Text::MsgDeviceNotConnected, in.language));
    }

    ClockOutcome outcome;
    QEventLoop loop;
    auto job = std::make_shared<ClockJob>();
    QObject::connect(job.get(), &ClockJob::finished, &loop, [&](bool set) {
        outcome = clockOutcome(set);
        loop.quit();
    });
    instruments->submit(job, instruments->selectedDevice().instrument);
    loop.exec();
    instruments->stop();

    if (!outcome.set)
        return failure(textFor(outcome.messageText, in.language));
    return success(textFor(outcome.messageText, in.language) + u'\n');
}

} // namespace

Command devicesCommand()
{
    return {QStringLiteral("devices"), QString(),
            QStringLiteral("List the connected instruments: port, model and device number."),
            [] { return QList<QCommandLineOption>{}; }, listDevices};
}

Command clockCommand()
{
    return {QStringLiteral("clock"), QStringLiteral("[--port NAME]"),
            QStringLiteral("Set the clock of the selected (first) instrument, or of the one on port NAME,\n"
                           "to this computer's local time."),
            [] { return QList<QCommandLineOption>{portOption()}; }, setClock};
}

} // namespace ultrik2::cli
