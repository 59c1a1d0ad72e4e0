/*
 * Shared plumbing for the command-line commands. It builds each run's output with its exit code,
 * writes warnings straight to standard error, and drives the instrument service synchronously.
 * startInstruments blocks on a local event loop until one discovery pass finishes.
 * selectInstrument picks a device from that pass, and instrumentService combines the two, stopping
 * the service when no instrument is found. transferMaterials blocks the same way until a
 * MaterialsTransfer reports its outcome.
 */
#include "Cli.h"

#include "device/InstrumentService.h"
#include "device/SerialTransport.h"

#include "core/instrument/DeviceList.h"
#include "core/instrument/MaterialsTransfer.h"

#include <QEventLoop>

#include <cstdio>

namespace ultrik2::cli {

Output Invocation::usageError(const QString& why) const
{
    // Nothing goes to standard output: standard error gets the help, then "ultrik2-cli: ", the
    // reason and a newline.
    return {QByteArray(), help + QStringLiteral("\nultrik2-cli: ") + why + u'\n', kExitUsage};
}

Output success(const QString& text)
{
    // The text goes to standard output as UTF-8, unchanged and with no newline added, unlike
    // failure's.
    return {text.toUtf8(), QString(), kExitSuccess};
}

Output failure(const QString& text)
{
    return {QByteArray(), text + u'\n', kExitFailed};
}

void warn(const QString& text)
{
    // Written at once rather than into an Output, so a warning raised from the enumerator's
    // callback during discovery shows while the command is still running.
    std::fputs((text + u'\n').toUtf8().constData(), stderr);
}

std::unique_ptr<InstrumentService> startInstruments(const QString& port, Language language, DiscoveryResult* found)
{
    // A named port is the only one asked: the list then holds its instrument alone, selected.
    // A port of ULTRIK2_PORTS that cannot be an instrument's is a warning, on the worker's thread
    // as the pass finds it.
    auto enumerator = std::make_shared<InstrumentPortEnumerator>(
        [language](const QString& name, PortProblem problem) { warn(portProblemText(name, problem, language)); });
    // The tool's one pass is a job of its own; passes between jobs would only ask the ports again.
    auto instruments = std::make_unique<InstrumentService>(
        [] { return std::unique_ptr<Transport>(new SerialTransport); },
        [port, enumerator] { return port.isEmpty() ? enumerator->enumerateInstrumentPorts() : QStringList{port}; },
        InstrumentService::Discovery::OnRequest);
    instruments->deviceList().setLanguage(language);
    const std::shared_ptr<DiscoveryJob> pass = instruments->discoveryJob();
    // The connection is made before the pass is submitted and the service started, so its finished
    // signal reaches the loop; the captured references outlive it because exec returns only after
    // quit.
    QEventLoop loop;
    QObject::connect(pass.get(), &DiscoveryJob::finished, &loop, [&](const DiscoveryResult& result) {
        if (found)
            *found = result;
        loop.quit();
    });
    instruments->submitDiscovery(pass);
    instruments->start();
    loop.exec();
    return instruments;
}

bool selectInstrument(InstrumentService& instruments, const QString& port)
{
    DeviceList& list = instruments.deviceList();
    // With no connected selection the answer is false even for a named port.
    if (!list.selectedDevice().connected())
        return false;
    // An empty port keeps whatever selection the discovery pass made.
    if (port.isEmpty())
        return true;
    // The first listed entry whose port name matches is selected by its index.
    for (std::size_t n = 0; n < list.listCount(); ++n) {
        if (list.previousDevices()[n].portName == port) {
            instruments.selectDeviceByIndex(int(n));
            return true;
        }
    }
    return false;
}

std::unique_ptr<InstrumentService> instrumentService(const Invocation& in, Output& refusal)
{
    const QString port = in.value(QStringLiteral("port"));
    auto instruments = startInstruments(port, in.language);
    if (!selectInstrument(*instruments, port)) {
        // The worker is stopped before the service is dropped and nullptr returned with the
        // not-connected failure.
        instruments->stop();
        refusal = failure(textFor(Text::MsgDeviceNotConnected, in.language));
        return nullptr;
    }
    return instruments;
}

MaterialsTransferOutcome transferMaterials(InstrumentService& instruments,
                                           const std::function<void(MaterialsTransfer&)>& start)
{
    MaterialsTransfer transfer(instruments);
    MaterialsTransferOutcome outcome;
    QEventLoop loop;
    // Connected before `start` runs, so a finished signal emitted during or after it ends the loop
    // with its outcome.
    QObject::connect(&transfer, &MaterialsTransfer::finished, &loop, [&](const MaterialsTransferOutcome& o) {
        outcome = o;
        loop.quit();
    });
    start(transfer);
    loop.exec();
    return outcome;
}

QCommandLineOption portOption()
{
    return {QStringLiteral("port"), QStringLiteral("The instrument on serial port NAME."), QStringLiteral("NAME")};
}

} // namespace ultrik2::cli
