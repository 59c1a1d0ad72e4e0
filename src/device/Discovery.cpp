/*
 * Builds the list of ports a discovery pass tries, and checks ports named in the environment
 * variable. System serial ports whose USB vendor and product ids match come first, sorted by name;
 * the extra entries follow, and the list is capped. On Unix, a named port is classified with stat
 * and, for a character device, a non-blocking open and isatty. InstrumentPortEnumerator re-takes
 * the system listing only when /dev's times change, which is checked only on Linux. It also keeps
 * each named port's node identity so the port is not reopened while that identity holds, and
 * reports each problem once per port and cause.
 */
#include "device/Discovery.h"

#include "core/app/ProjectFileCommands.h"

#include <QDir>
#include <QFile>
#include <QSerialPortInfo>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ultrik2 {

// Each platform's PATH list separator, so Windows entries can hold drive letters with ':'.
QChar extraPortsSeparator()
{
#ifdef Q_OS_WIN
    return QLatin1Char(';');
#else
    return QLatin1Char(':');
#endif
}

QString extraPortName(const QString& entry)
{
#ifdef Q_OS_UNIX
    // Resolved against the current directory at call time, so "ttyX" run from /home/u becomes
    // "/home/u/ttyX"; Windows entries pass unchanged.
    if (QDir::isRelativePath(entry))
        return QDir::cleanPath(QDir::current().absoluteFilePath(entry));
#endif
    return entry;
}

namespace {

// The device path of a port name as the system lists it ("ttyACM0" is /dev/ttyACM0).
QString systemLocation(const QString& name)
{
#ifdef Q_OS_UNIX
    // Used only to compare places, so a listed name and its full path count as one port.
    if (!name.startsWith(u'/'))
        return QStringLiteral("/dev/") + name;
#endif
    return name;
}

QStringList extraPortNames(const QString& extraPorts)
{
    QStringList names;
    // SkipEmptyParts drops the empty piece in "a::b", and the trim drops blank entries, so "
    // /dev/ttyS0 : " yields one name.
    for (const QString& entry : extraPorts.split(extraPortsSeparator(), Qt::SkipEmptyParts))
        if (const QString name = entry.trimmed(); !name.isEmpty())
            names.append(extraPortName(name));
    return names;
}

#ifdef Q_OS_UNIX
// Any other errno, EBUSY say, gives None: nothing is known against the port.
PortProblem problemOfErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR: return PortProblem::NotFound;
    case EISDIR: return PortProblem::Folder;
    case EACCES:
    case EPERM: return PortProblem::NoPermission;
    default: return PortProblem::None;
    }
}

// The node a name stands for; a new device node or new permissions make it another.
bool nodeOf(const QString& name, struct stat& info)
{
    // stat follows symbolic links, so a link to a device node is judged by its target.
    return ::stat(QFile::encodeName(name).constData(), &info) == 0;
}

PortProblem problemOfNode(const QString& name, const struct stat& info)
{
    if (S_ISDIR(info.st_mode))
        return PortProblem::Folder;
    if (!S_ISCHR(info.st_mode))
        return PortProblem::NotDevice;
    // Not blocking, and never this process's controlling terminal.
    const int fd = ::open(QFile::encodeName(name).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // A failed open is classified by its errno, e.g. EACCES gives NoPermission and EBUSY gives
    // None.
    if (fd < 0)
        return problemOfErrno(errno);
    const bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    return terminal ? PortProblem::None : PortProblem::NotTerminal;
}
#endif

} // namespace

// Off Unix nothing is checked and every name gives None.
PortProblem portProblem(const QString& name)
{
#ifdef Q_OS_UNIX
    struct stat info {};
    // errno is read at once, before any other call can overwrite it.
    if (!nodeOf(name, info))
        return problemOfErrno(errno);
    return problemOfNode(name, info);
#else
    Q_UNUSED(name);
    return PortProblem::None;
#endif
}

QString portProblemText(const QString& name, PortProblem problem, Language language)
{
    // None and NotDevice both keep this default cause.
    Text cause = Text::PortCauseNotDevice;
    switch (problem) {
    case PortProblem::NotFound: cause = Text::FileCauseNotFound; break;
    case PortProblem::Folder: cause = Text::FileCauseFolder; break;
    case PortProblem::NoPermission: cause = Text::FileCauseNoPermission; break;
    case PortProblem::NotTerminal: cause = Text::PortCauseNotTerminal; break;
    case PortProblem::None:
    case PortProblem::NotDevice: break;
    }
    return fileFailureText(Text::LogPortUnusable, name, cause, language);
}

QStringList instrumentPortNames(const QList<PortDescription>& ports, const QString& extraPorts)
{
    // A port lacking either id, or with an empty name, is never a USB candidate.
    QStringList usb;
    for (const PortDescription& p : ports)
        if (p.hasUsbIds && p.vendorId == kInstrumentVendorId && p.productId == kInstrumentProductId
            && !p.name.isEmpty())
            usb.append(p.name);
    std::sort(usb.begin(), usb.end());

    QStringList names;
    QStringList places; // where each name leads: a listed port and its path are one port
    // Deduplicates by place, not name, and caps at kMaxCandidatePorts. Listed "ttyACM0" then extra
    // "/dev/ttyACM0" both map to "/dev/ttyACM0", so only the first is kept. USB ports are added
    // first, so they are the ones that fill the cap.
    const auto add = [&](const QString& name) {
        const QString place = systemLocation(name);
        if (!name.isEmpty() && !places.contains(place) && std::size_t(names.size()) < kMaxCandidatePorts) {
            names.append(name);
            places.append(place);
        }
    };
    for (const QString& name : usb)
        add(name);
    for (const QString& name : extraPortNames(extraPorts))
        add(name);
    return names;
}

namespace {

QList<PortDescription> systemPorts()
{
    QList<PortDescription> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        // hasUsbIds is true only when both identifiers are present.
        ports.append({info.portName(), info.hasVendorIdentifier() && info.hasProductIdentifier(),
                      info.vendorIdentifier(), info.productIdentifier()});
    }
    return ports;
}

} // namespace

QStringList enumerateInstrumentPorts()
{
    // Lists the system ports on every call and reports no problems.
    return instrumentPortNames(systemPorts(), qEnvironmentVariable(kExtraPortsVariable));
}

QStringList InstrumentPortEnumerator::enumerateInstrumentPorts()
{
    // Stays false off Linux or when stat of /dev fails, so the listing is taken again.
    bool unchanged = false;
#ifdef Q_OS_LINUX
    // A serial port coming or going creates or removes its node in /dev, which changes the times.
    struct stat st {};
    if (::stat("/dev", &st) == 0) {
        const std::int64_t stamp[4] = {std::int64_t(st.st_mtim.tv_sec), std::int64_t(st.st_mtim.tv_nsec),
                                       std::int64_t(st.st_ctim.tv_sec), std::int64_t(st.st_ctim.tv_nsec)};
        // The first call always lists because listed_ is still false; the stamp is stored on every
        // successful stat.
        unchanged = listed_ && std::equal(stamp, stamp + 4, stamp_);
        std::copy(stamp, stamp + 4, stamp_);
    }
#endif
    if (!unchanged) {
        ports_ = systemPorts();
        listed_ = true;
    }
    const QString extraPorts = qEnvironmentVariable(kExtraPortsVariable);
    // Named ports are examined only when a report callback was given.
    if (report_)
        lookAtNamedPorts(extraPortNames(extraPorts));
    // The extra-ports text is read fresh on each call, even when the system listing is reused.
    return instrumentPortNames(ports_, extraPorts);
}

void InstrumentPortEnumerator::lookAtNamedPorts(const QStringList& names)
{
    for (const QString& name : names) {
        PortProblem problem = PortProblem::None;
#ifdef Q_OS_LINUX
        struct stat info {};
        if (!nodeOf(name, info)) {
            problem = problemOfErrno(errno);
            // The cached node is forgotten, so the port is opened again once it reappears.
            seen_.erase(name);
        } else {
            // Identity is inode, device number and change time in nanoseconds; a permission change
            // alters the change time, so the node counts as another.
            const Seen now{{std::uint64_t(info.st_ino), std::uint64_t(info.st_rdev),
                            std::uint64_t(info.st_ctim.tv_sec) * 1000000000u + std::uint64_t(info.st_ctim.tv_nsec)},
                           PortProblem::None};
            const auto known = seen_.find(name);
            // Same node as before: the stored problem is reused without opening the device.
            if (known != seen_.end() && std::equal(now.node, now.node + 3, known->second.node)) {
                problem = known->second.problem;
            } else {
                problem = problemOfNode(name, info);
                seen_[name] = Seen{{now.node[0], now.node[1], now.node[2]}, problem};
            }
        }
#else
        problem = portProblem(name);
#endif
        // Once per port and cause: a port that comes and goes is not reported on every pass.
        if (problem == PortProblem::None)
            continue;
        // A None result leaves reported_ untouched. A port that recovers and then fails with the
        // same cause is not reported again, while a new cause is.
        const auto reported = reported_.find(name);
        if (reported != reported_.end() && reported->second == problem)
            continue;
        reported_[name] = problem;
        report_(name, problem);
    }
}

} // namespace ultrik2
