#pragma once
// Finding the instruments: the serial ports of the instrument's USB interface (vendor 0483,
// product 5740) in name order, then the ports named in ULTRIK2_PORTS; a discovery pass
// (DiscoveryJob) asks each one to identify.

#include "core/session/DeviceList.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace ultrik2 {

inline constexpr std::uint16_t kInstrumentVendorId = 0x0483;
inline constexpr std::uint16_t kInstrumentProductId = 0x5740;
inline constexpr std::size_t kMaxCandidatePorts = kMaxDevices;

// A serial port as the system lists it.
struct PortDescription {
    QString name;
    bool hasUsbIds = false;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};

// The environment variable naming further instrument ports (':'-separated, ';' on Windows).
inline constexpr char kExtraPortsVariable[] = "ULTRIK2_PORTS";
QChar extraPortsSeparator();

// Candidates from a port listing and the extra-ports text: the instrument's USB ports sorted by
// name, then the extra ports in their order; empty names and repeats are left out; at most 256.
QStringList instrumentPortNames(const QList<PortDescription>& ports, const QString& extraPorts);

// The candidates of this machine now.
QStringList enumerateInstrumentPorts();

// The same candidates for a caller that asks again and again. The system's port listing costs
// tens of milliseconds of processor time on Linux, so it is taken again only when the device
// folder changed since the previous call (on other systems: every time).
class InstrumentPortEnumerator {
public:
    QStringList enumerateInstrumentPorts();

private:
    QList<PortDescription> ports_;
    bool listed_ = false;
    std::int64_t stamp_[4] = {};
};

} // namespace ultrik2
