#pragma once
// The main window's device commands without their windows: the guard shared by the device
// commands and the clock setting with its outcome.

#include "core/instrument/DeviceList.h"

#include <QObject>

namespace ultrik2 {

class MessageLog;
class Prompts;
class DeviceWorker;

// False, after showing "Прибор не подключен", when no instrument is selected.
bool requireDevice(const SelectedDevice& selection, Prompts& prompts);

class ClockCommand : public QObject {
    Q_OBJECT
public:
    ClockCommand(DeviceWorker& worker, MessageLog& log, Prompts& prompts, QObject* parent = nullptr);

    // Guard, disable the device commands, hand the request to the worker.
    void onSetClock();
    // The worker's clock outcome: log and show it; once the message is closed, discovery resumes
    // and the device commands come back.
    void onClockAnswered(bool set);

    bool running() const { return running_; }

signals:
    void deviceCommandsEnabled(bool enabled);

private:
    DeviceWorker& worker_;
    MessageLog& log_;
    Prompts& prompts_;
    bool running_ = false;
};

} // namespace ultrik2
