/*
 * Runs one clock-setting exchange at a time. start() checks that an instrument is selected,
 * disables the device commands, pauses discovery and submits a ClockJob for the instrument it
 * captured. The job's finished signal lands in onClockAnswered, which logs and shows the outcome,
 * then drops the hold and re-enables the commands before announcing the result. running_ refuses a
 * second start while one is outstanding.
 */
#include "core/instrument/ClockSetting.h"

#include "core/protocol/ClockJob.h"
#include "core/protocol/ClockOutcome.h"

#include "core/app/MessageLog.h"
#include "core/app/Prompts.h"

namespace ultrik2 {

bool requireDevice(const SelectedDevice& selection, Prompts& prompts)
{
    if (selection.connected())
        return true;
    prompts.showMessage(Text::MsgDeviceNotConnected);
    return false;
}

ClockSetting::ClockSetting(InstrumentAccess& instruments, MessageLog& log, Prompts& prompts, QObject* parent)
    : QObject(parent)
    , instruments_(instruments)
    , log_(log)
    , prompts_(prompts)
{
}

bool ClockSetting::start()
{
    const SelectedDevice selected = instruments_.selectedDevice();
    if (running_ || !requireDevice(selected, prompts_))
        return false;
    running_ = true;
    // Captured here so the log line names the instrument the job went to, even if the selection
    // moves meanwhile.
    instrument_ = selected.instrument;
    emit deviceCommandsEnabled(false);
    discoveryHold_ = instruments_.holdDiscovery();
    auto job = std::make_shared<ClockJob>();
    connect(job.get(), &ClockJob::finished, this, &ClockSetting::onClockAnswered);
    instruments_.submit(std::move(job), instrument_);
    return true;
}

void ClockSetting::onClockAnswered(bool set)
{
    const ClockOutcome outcome = clockOutcome(set);
    log_.logDeviceMessage(outcome.logText, instrument_);
    prompts_.showMessage(outcome.messageText);
    // The hold is released and running_ cleared only after showMessage returns, so a new start or
    // discovery pass cannot overlap the reporting of this one.
    discoveryHold_.release();
    running_ = false;
    emit deviceCommandsEnabled(true);
    emit finished(set);
}

} // namespace ultrik2
