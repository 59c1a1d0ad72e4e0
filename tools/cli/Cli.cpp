#include "Cli.h"

#include "core/session/DeviceList.h"
#include "device/DeviceWorker.h"
#include "device/Discovery.h"
#include "device/SerialTransport.h"

#include <QEventLoop>

namespace ultrik2::cli {

Output Invocation::usageError(const QString& why) const
{
    return {QByteArray(), help + QStringLiteral("\nultrik2-cli: ") + why + u'\n', kExitUsage};
}

Output success(const QString& text)
{
    return {text.toUtf8(), QString(), kExitSuccess};
}

Output failure(const QString& text)
{
    return {QByteArray(), text + u'\n', kExitFailed};
}

std::unique_ptr<DeviceWorker> startWorker(const QString& port, Language language)
{
    auto worker = std::make_unique<DeviceWorker>([] { return std::unique_ptr<Transport>(new SerialTransport); },
                                                 [port] {
                                                     QStringList ports = enumerateInstrumentPorts();
                                                     if (!port.isEmpty() && !ports.contains(port))
                                                         ports.append(port);
                                                     return ports;
                                                 });
    worker->deviceList().setLanguage(language);
    QEventLoop loop;
    QObject::connect(worker.get(), &DeviceWorker::discoveryFinished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    return worker;
}

bool selectInstrument(DeviceWorker& worker, const QString& port)
{
    DeviceList& list = worker.deviceList();
    if (!list.selectedDevice().connected())
        return false;
    if (port.isEmpty())
        return true;
    for (std::size_t n = 0; n < list.listCount(); ++n) {
        if (list.previousDevices()[n].portName == port) {
            worker.selectDeviceByIndex(int(n));
            return true;
        }
    }
    return false;
}

QCommandLineOption portOption()
{
    return {QStringLiteral("port"), QStringLiteral("The instrument on serial port NAME."), QStringLiteral("NAME")};
}

} // namespace ultrik2::cli
