#include "DeviceCli.h"

#include "device/InstrumentService.h"

#include "core/app/MessageLog.h"
#include "core/instrument/ClockSetting.h"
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
    Output refusal;
    auto instruments = instrumentService(in, refusal);
    if (!instruments)
        return refusal;

    // The same clock setting as the Device menu's; its message is the tool's output.
    MessageLog log;
    log.setLanguage(in.language);
    CliPrompts prompts(in.language);
    ClockSetting setting(*instruments, log, prompts);
    bool set = false;
    QEventLoop loop;
    QObject::connect(&setting, &ClockSetting::finished, &loop, [&](bool done) {
        set = done;
        loop.quit();
    });
    if (setting.start())
        loop.exec();
    instruments->stop();

    if (!set)
        return failure(prompts.shown.chopped(1));
    return success(prompts.shown);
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
