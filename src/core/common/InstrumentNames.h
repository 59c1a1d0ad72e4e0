#pragma once
// How an instrument is named to the user and in the log, and the selection that names its port:
// shared by the device list, the message log and the project commands.

#include "core/common/InstrumentId.h"
#include "core/common/Texts.h"

#include <QString>

#include <cstdint>

namespace ultrik2 {

// The port name of no instrument.
QString noPortName();

struct SelectedDevice {
    QString port = noPortName();
    InstrumentId instrument;

    bool connected() const { return port != noPortName(); }
    friend bool operator==(const SelectedDevice&, const SelectedDevice&) = default;
};

// A log line naming an instrument: the pair's text, then the instrument's identity.
struct DeviceLogLine {
    Text text;
    InstrumentId instrument;
    friend bool operator==(const DeviceLogLine&, const DeviceLogLine&) = default;
};

// "УЛЬТРИК-2.1" for model byte 0, "УЛЬТРИК-2.2" for any other (English "ULTRIK-2.x").
QString modelName(std::uint8_t model, Language language);
// Model name + " №" + device number: the device list's entry, "УЛЬТРИК-2.2 №123".
QString deviceIdentity(InstrumentId instrument, Language language);
// The text of a log line about an instrument: Device connected ''ULTRIK-2.2 №123''.
QString deviceMessageText(Text text, InstrumentId instrument, Language language);
QString deviceMessageText(const DeviceLogLine& line, Language language);

} // namespace ultrik2
