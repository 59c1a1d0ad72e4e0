#pragma once
// The main window's device commands without their windows: the guard shared by the device
// commands and the clock setting with its outcome.

#include "core/instrument/DeviceList.h"
#include "core/instrument/InstrumentAccess.h"

#include <QObject>

namespace ultrik2 {

class MessageLog;
class Prompts;

// False, after showing "Прибор не подключен", when no instrument is selected.
bool requireDevice(const SelectedDevice& selection, Prompts& prompts);

class ClockCommand : public QObject {
    Q_OBJECT
public:
    ClockCommand(InstrumentAccess& instruments, MessageLog& log, Prompts& prompts, QObject* parent = nullptr);

    // Guard, disable the device commands, hand the request for the selected instrument to the
    // worker; no discovery runs from here until the outcome's message is closed.
    void onSetClock();
    // The worker's clock outcome: log and show it; once the message is closed, discovery may run
    // again and the device commands come back.
    void onClockAnswered(bool set);

    bool running() const { return running_; }

signals:
    void deviceCommandsEnabled(bool enabled);

private:
    InstrumentAccess& instruments_;
    InstrumentId instrument_; // the instrument being set
    DiscoveryHold discoveryHold_;
    MessageLog& log_;
    Prompts& prompts_;
    bool running_ = false;
};

} // namespace ultrik2
