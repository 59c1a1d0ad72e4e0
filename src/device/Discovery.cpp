#include "device/Discovery.h"

#include <QSerialPortInfo>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#endif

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
        if (p.hasUsbIds && p.vendorId == kInstrumentVendorId && p.productId == kInstrumentProductId
            && !p.name.isEmpty())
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

namespace {

QList<PortDescription> systemPorts()
{
    QList<PortDescription> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        ports.append({info.portName(), info.hasVendorIdentifier() && info.hasProductIdentifier(),
                      info.vendorIdentifier(), info.productIdentifier()});
    }
    return ports;
}

} // namespace

QStringList enumerateInstrumentPorts()
{
    return instrumentPortNames(systemPorts(), qEnvironmentVariable(kExtraPortsVariable));
}

QStringList InstrumentPortEnumerator::enumerateInstrumentPorts()
{
    bool unchanged = false;
#ifdef Q_OS_LINUX
    // A serial port coming or going creates or removes its node in /dev, which changes the times.
    struct stat st {};
    if (::stat("/dev", &st) == 0) {
        const std::int64_t stamp[4] = {std::int64_t(st.st_mtim.tv_sec), std::int64_t(st.st_mtim.tv_nsec),
                                       std::int64_t(st.st_ctim.tv_sec), std::int64_t(st.st_ctim.tv_nsec)};
        unchanged = listed_ && std::equal(stamp, stamp + 4, stamp_);
        std::copy(stamp, stamp + 4, stamp_);
    }
#endif
    if (!unchanged) {
        ports_ = systemPorts();
        listed_ = true;
    }
    return instrumentPortNames(ports_, qEnvironmentVariable(kExtraPortsVariable));
}

} // namespace ultrik2
