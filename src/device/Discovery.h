#pragma once
// Finding the instruments: the serial ports of the instrument's USB interface (vendor 0483,
// product 5740) in name order, then the ports named in ULTRIK2_PORTS; a discovery pass
// (DiscoveryJob) asks each one to identify.

#include "core/common/Texts.h"

#include "core/instrument/DeviceList.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>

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
// name, then the extra ports in their order (a relative path taken from the current folder);
// empty names and repeats (a listed port named again by its path too) are left out; at most 256.
QStringList instrumentPortNames(const QList<PortDescription>& ports, const QString& extraPorts);

// An entry of the extra-ports text as a port name: a relative path is taken from the current
// folder (the serial port would otherwise look for it under /dev).
QString extraPortName(const QString& entry);

// Why a named port can never be an instrument's.
enum class PortProblem : std::uint8_t {
    None, // a terminal, or nothing is known against it (a port busy elsewhere, say)
    NotFound,
    Folder,
    NotDevice,   // a regular file, a pipe, a socket
    NotTerminal, // a device that is no terminal, such as /dev/zero
    NoPermission,
};

// Looks at the port behind `name` (a path); a character device is opened to ask whether it is a
// terminal.
PortProblem portProblem(const QString& name);
// "Порт из ULTRIK2_PORTS не подходит ''name'': cause".
QString portProblemText(const QString& name, PortProblem problem, Language language);

// The candidates of this machine now.
QStringList enumerateInstrumentPorts();

// The same candidates for a caller that asks again and again. The system's port listing costs
// tens of milliseconds of processor time on Linux, so it is taken again only when the device
// folder changed since the previous call (on other systems: every time).
// The named ports are looked at on every call, and a problem is handed to `report` once for its
// port: the passes follow each other every quarter of a second.
class InstrumentPortEnumerator {
public:
    using ProblemReport = std::function<void(const QString& name, PortProblem problem)>;

    InstrumentPortEnumerator() = default;
    explicit InstrumentPortEnumerator(ProblemReport report)
        : report_(std::move(report))
    {
    }

    QStringList enumerateInstrumentPorts();

private:
    void lookAtNamedPorts(const QStringList& candidates);

    QList<PortDescription> ports_;
    bool listed_ = false;
    std::int64_t stamp_[4] = {};
    ProblemReport report_;
    // What a port was last found as, so that a device is not opened again while its node stays the same.
    struct Seen {
        std::uint64_t node[3] = {};
        PortProblem problem = PortProblem::None;
    };
    std::map<QString, Seen> seen_;
    std::map<QString, PortProblem> reported_;
};

} // namespace ultrik2
