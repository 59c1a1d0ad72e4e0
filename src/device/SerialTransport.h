#pragma once
// The instrument port as a QSerialPort. Created, used and destroyed on the worker thread only:
// no event loop is needed, reads block in waitForReadyRead until the caller's deadline, in short
// slices so that a stop request of the owner ends any wait at once.

#include "core/protocol/Transport.h"

#include <QSerialPort>

#include <atomic>

namespace ultrik2 {

class SerialTransport final : public Transport {
public:
    // `interrupt`, when set, ends every wait as soon as it reads true (the worker's stop flag).
    explicit SerialTransport(const std::atomic<bool>* interrupt = nullptr);
    ~SerialTransport() override;

    bool open(const QString& portName) override;
    void close() override;
    bool isOpen() const override;
    QString portName() const override { return name_; }
    bool write(Bytes data) override;
    ReadResult read(MutableBytes into, Deadline deadline) override;
    void clearInput() override;

private:
    bool interrupted() const { return interrupt_ && interrupt_->load(std::memory_order_acquire); }

    const std::atomic<bool>* interrupt_;
    QSerialPort port_;
    QString name_; // as given: a device path such as /dev/pts/3 or a name such as COM5
};

} // namespace ultrik2
