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

QString deviceIdentity(std::uint16_t serial, std::uint8_t model, Language language)
{
    return modelName(model, language) + QStringLiteral(" №") + formatDeviceNumber(serial);
}

QString deviceMessageText(Text text, std::uint16_t serial, std::uint8_t model, Language language)
{
    return textFor(text, language) + QStringLiteral(" ''") + deviceIdentity(serial, model, language)
           + QStringLiteral("''");
}

QString deviceMessageText(const DeviceLogLine& line, Language language)
{
    return deviceMessageText(line.text, line.serial, line.model, language);
}

} // namespace ultrik2
