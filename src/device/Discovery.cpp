#include "device/Discovery.h"

#include <QSerialPortInfo>

#include <algorithm>

namespace ultrik2 {

QChar extraPortsSeparator()
{
#ifdef Q_OS_WIN
    return QLatin1Char(';');
#else
    return QLatin1Char(':');
#endif
}

QStringList instrumentPortNames(const QList<PortDescription>& ports, const QString& extraPorts)
{
    QStringList usb;
    for (const PortDescription& p : ports)
        if (p.hasUsbIds && p.vendorId == kInstrumentVendorId && p.productId == kInstrumentProductId && !p.name.isEmpty())
            usb.append(p.name);
    std::sort(usb.begin(), usb.end());

    QStringList names;
    const auto add = [&names](const QString& name) {
        if (!name.isEmpty() && !names.contains(name) && std::size_t(names.size()) < kMaxCandidatePorts)
            names.append(name);
    };
    for (const QString& name : usb)
        add(name);
    for (const QString& name : extraPorts.split(extraPortsSeparator(), Qt::SkipEmptyParts))
        add(name.trimmed());
    return names;
}

QStringList enumerateInstrumentPorts()
{
    QList<PortDescription> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        ports.append({info.portName(), info.hasVendorIdentifier() && info.hasProductIdentifier(),
                      info.vendorIdentifier(), info.productIdentifier()});
    }
    return instrumentPortNames(ports, qEnvironmentVariable(kExtraPortsVariable));
}

std::uint16_t discoverInstruments(DeviceLink& link, const QStringList& candidates, DeviceTable& devices,
                                  const std::atomic<bool>* stop)
{
    devices.fill(DeviceEntry{});
    std::uint16_t count = 0;
    for (const QString& port : candidates) {
        if (std::size_t(count) >= kMaxDevices || (stop && stop->load(std::memory_order_acquire)))
            break;
        if (const auto identity = link.identifyInstrument(port))
            devices[count++] = DeviceEntry{1, port, identity->model, identity->serial};
    }
    return count;
}

} // namespace ultrik2
