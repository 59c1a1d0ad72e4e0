/*
 * Builds instrument names from the translated model captions. modelName picks one of two captions
 * by model byte, deviceIdentity appends " №" and the formatted serial, and deviceMessageText puts
 * that identity in doubled apostrophes after a log text.
 */
#include "core/common/InstrumentNames.h"

#include "core/common/Format.h"

namespace ultrik2 {

QString noPortName()
{
    return QStringLiteral("None");
}

QString modelName(std::uint8_t model, Language language)
{
    return textFor(model == 0 ? Text::CaptionModel21 : Text::CaptionModel22, language);
}

QString deviceIdentity(InstrumentId instrument, Language language)
{
    return modelName(instrument.model, language) + QStringLiteral(" №") + formatDeviceNumber(instrument.serial);
}

QString deviceMessageText(Text text, InstrumentId instrument, Language language)
{
    return textFor(text, language) + QStringLiteral(" ''") + deviceIdentity(instrument, language)
           + QStringLiteral("''");
}

QString deviceMessageText(const DeviceLogLine& line, Language language)
{
    return deviceMessageText(line.text, line.instrument, language);
}

} // namespace ultrik2
