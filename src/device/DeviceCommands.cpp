/*
 * Runs the instrument's clock command. requireDevice turns a missing connection into a message.
 * onSetClock locks the device commands, pauses discovery and hands a ClockJob to the worker. The
 * job's finished signal brings its answer to onClockAnswered, which logs and shows the outcome and
 * then undoes the lock and the pause in reverse order.
 */
#include "device/DeviceCommands.h"

#include "core/protocol/ClockJob.h"
#include "core/protocol/ClockOutcome.h"
#include "device/DeviceWorker.h"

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

ClockCommand::ClockCommand(DeviceWorker& worker, MessageLog& log, Prompts& prompts, QObject* parent)
    : QObject(parent)
    , worker_(worker)
    , log_(log)
    , prompts_(prompts)
{
}

void ClockCommand::onSetClock()
{
    // running_ ignores a second request until the first is answered.
    if (running_ || !requireDevice(worker_.selectedDevice(), prompts_))
        return;
    running_ = true;
    emit deviceCommandsEnabled(false);
    // No discovery runs from the request until the outcome's message is closed.
    worker_.setDiscoveryPaused(true);
    auto job = std::make_shared<ClockJob>();
    connect(job.get(), &ClockJob::finished, this, &ClockCommand::onClockAnswered);
    worker_.submit(std::move(job));
}

void ClockCommand::onClockAnswered(bool set)
{
    // The device is read at answer time, and the log line is attributed to it.
    const SelectedDevice device = worker_.selectedDevice();
    const ClockOutcome outcome = clockOutcome(set);
    log_.logDeviceMessage(outcome.logText, device.serial, device.model);
    prompts_.showMessage(outcome.messageText);
    // Discovery resumes only after the message call returns.
    worker_.setDiscoveryPaused(false);
    running_ = false;
    emit deviceCommandsEnabled(true);
}

} // namespace ultrik2
