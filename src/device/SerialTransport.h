#pragma once
// The instrument port as a QSerialPort. Created, used and destroyed on the worker thread only:
// no event loop is needed, reads block in waitForReadyRead until the caller's deadline.

#include "core/protocol/Transport.h"

#include <QSerialPort>

namespace ultrik2 {

class SerialTransport final : public Transport {
public:
    SerialTransport();
    ~SerialTransport() override;

    bool open(const QString& portName) override;
    void close() override;
    bool isOpen() const override;
    QString portName() const override { return name_; }
    bool write(Bytes data) override;
    ReadResult read(MutableBytes into, Deadline deadline) override;
    void clearInput() override;

private:
    QSerialPort port_;
    QString name_; // as given: a device path such as /dev/pts/3 or a name such as COM5
};

} // namespace ultrik2
