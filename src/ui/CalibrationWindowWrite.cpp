// The calibration window's write of its dependency into the instrument as one material.
#include "ui/CalibrationWindow.h"
#include "ui/CalibrationWriteDialog.h"

#include "core/app/CalibrationSession.h"
#include "core/app/Prompts.h"
#include "core/calibration/CalibrationApply.h"
#include "core/calibration/CalibrationTexts.h"

namespace ultrik2 {

void CalibrationWindow::setInstrument(InstrumentAccess& access, MessageLog& log)
{
    instrument_ = &access;
    log_ = &log;
}

void CalibrationWindow::writeToInstrument()
{
    const Language l = language();
    // Without a dependency there is nothing to write: the reason is on show in place of the figures.
    const CalibrationResult* result = session_->result();
    if (!result) {
        showStatus(textFor(Text::CalibNoFit, l)
                   + calibrationRefusalText(std::get<CalibrationRefused>(session_->outcome()), l));
        return;
    }
    if (!log_ || !instrument_ || !instrument_->selectedDevice().connected()) {
        prompts_.showMessage(Text::MsgDeviceNotConnected);
        return;
    }
    CalibrationWriteDialog dialog(*instrument_, *log_, prompts_, language_, *result, strengthFormEvidence(store_),
                                  this);
    dialog.exec();
    // Back to this window.
    activateWindow();
}

} // namespace ultrik2
