#pragma once
// Setting the instrument's clock to this computer's time, as a use case: the guard against no
// instrument, the job for the selected instrument, the outcome logged and told through Prompts.
// The main window's command and the command-line tool's `clock` both run it.

#include "core/instrument/InstrumentAccess.h"

#include <QObject>

namespace ultrik2 {

class MessageLog;
class Prompts;

// False, after showing "Прибор не подключен", when no instrument is selected.
bool requireDevice(const SelectedDevice& selection, Prompts& prompts);

class ClockSetting : public QObject {
    Q_OBJECT
public:
    ClockSetting(InstrumentAccess& instruments, MessageLog& log, Prompts& prompts, QObject* parent = nullptr);

    // Guard, disable the device commands, hand the request for the selected instrument to the
    // worker; no discovery runs from here until the outcome's message is closed. False when
    // nothing started (one is running, or no instrument is selected).
    bool start();
    bool running() const { return running_; }

signals:
    void deviceCommandsEnabled(bool enabled);
    // After the outcome's message was closed: whether the instrument took the time.
    void finished(bool set);

private:
    void onClockAnswered(bool set);

    InstrumentAccess& instruments_;
    InstrumentId instrument_; // the instrument being set
    DiscoveryHold discoveryHold_;
    MessageLog& log_;
    Prompts& prompts_;
    bool running_ = false;
};

} // namespace ultrik2
