#include "device/SerialTransport.h"

#include <algorithm>
#include <chrono>

namespace ultrik2 {

namespace {

constexpr int kWriteWaitMs = 300;
// The longest a wait goes without looking at the stop flag.
constexpr int kWaitSliceMs = 20;

int millisecondsUntil(Deadline deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - LinkClock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

bool isTimeout(const QSerialPort& port)
{
    return port.error() == QSerialPort::TimeoutError || port.error() == QSerialPort::NoError;
}

} // namespace

SerialTransport::SerialTransport(const std::atomic<bool>* interrupt)
    : interrupt_(interrupt)
{
}

SerialTransport::~SerialTransport()
{
    close();
}

bool SerialTransport::open(const QString& portName)
{
    if (port_.isOpen() && name_ == portName)
        return true;
    close();
    port_.setPortName(portName);
    if (!port_.open(QIODevice::ReadWrite)) {
        port_.clearError();
        return false;
    }
    name_ = portName;
    // The line settings mean nothing to the USB link; the instrument wants no flow control.
    port_.setBaudRate(QSerialPort::Baud9600);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    // A pseudo-terminal refuses the modem lines: not a reason to give up the port.
    port_.setDataTerminalReady(false);
    port_.setRequestToSend(false);
    port_.clearError();
    return true;
}

void SerialTransport::close()
{
    if (port_.isOpen())
        port_.close();
    port_.clearError();
}

bool SerialTransport::isOpen() const
{
    return port_.isOpen();
}

bool SerialTransport::write(Bytes data)
{
    if (!port_.isOpen())
        return false;
    const qint64 n = port_.write(reinterpret_cast<const char*>(data.data()), qint64(data.size()));
    if (n != qint64(data.size()))
        return false;
    // Bytes still queued after the wait go out during the next wait for the answer; a broken port does not.
    for (int waited = 0; port_.bytesToWrite() > 0 && waited < kWriteWaitMs && !interrupted(); waited += kWaitSliceMs) {
        if (!port_.waitForBytesWritten(kWaitSliceMs)) {
            if (!isTimeout(port_))
                return false;
            port_.clearError();
        }
    }
    return true;
}

ReadResult SerialTransport::read(MutableBytes into, Deadline deadline)
{
    for (;;) {
        if (!port_.isOpen())
            return {ReadStatus::Failed, 0};
        const qint64 available = port_.bytesAvailable();
        if (available > 0) {
            const qint64 n =
                port_.read(reinterpret_cast<char*>(into.data()), std::min<qint64>(available, qint64(into.size())));
            if (n < 0)
                return {ReadStatus::Failed, 0};
            if (n > 0)
                return {ReadStatus::Data, std::size_t(n)};
        }
        const int wait = millisecondsUntil(deadline);
        if (wait == 0 || interrupted())
            return {ReadStatus::TimedOut, 0};
        if (!port_.waitForReadyRead(std::min(wait, kWaitSliceMs))) {
            if (!isTimeout(port_))
                return {ReadStatus::Failed, 0};
            port_.clearError();
        }
    }
}

void SerialTransport::clearInput()
{
    if (!port_.isOpen())
        return;
    port_.clear(QSerialPort::Input);
    port_.skip(port_.bytesAvailable());
}

} // namespace ultrik2
