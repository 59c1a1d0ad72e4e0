/*
 * Keeps the latest message and a stamped history line for each message, and emits messageLogged
 * for every one. Stamps come from a replaceable clock. The date and time separators are read once,
 * at construction, from the system locale's short formats.
 */
#include "core/app/MessageLog.h"

#include "core/common/InstrumentNames.h"

#include <QLocale>

namespace ultrik2 {

namespace {

// The first character of a locale format that is not a field letter: its separator.
QChar separatorIn(const QString& format, QChar fallback)
{
    for (const QChar c : format) {
        // Letters, digits, spaces and quote marks are skipped, so "dd.MM.yyyy" yields '.' and
        // "HH:mm" yields ':'. A format with no separator gives the fallback.
        if (!c.isLetterOrNumber() && !c.isSpace() && c != u'\'')
            return c;
    }
    return fallback;
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

MessageLog::MessageLog(QObject* parent)
    : QObject(parent)
    , clock_([] { return QDateTime::currentDateTime(); })
    , dateSeparator_(systemDateSeparator())
    , timeSeparator_(systemTimeSeparator())
{
}

QChar MessageLog::systemDateSeparator()
{
    return separatorIn(QLocale::system().dateFormat(QLocale::ShortFormat), u'.');
}

QChar MessageLog::systemTimeSeparator()
{
    return separatorIn(QLocale::system().timeFormat(QLocale::ShortFormat), u':');
}

QString MessageLog::timeStamp(const QDateTime& moment, Language language, QChar dateSeparator, QChar timeSeparator)
{
    const QDate d = moment.date();
    const QTime t = moment.time();
    const QString day = twoDigits(d.day());
    const QString month = twoDigits(d.month());
    // Only the last two digits of the year are kept, zero-padded.
    const QString year = twoDigits(d.year() % 100);
    const QString date = language == Language::Russian ? day + dateSeparator + month + dateSeparator + year
                                                       : month + dateSeparator + day + dateSeparator + year;
    const QString time = twoDigits(t.hour()) + timeSeparator + twoDigits(t.minute()) + timeSeparator
                         + twoDigits(t.second()) + u',' + QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
    return date + QStringLiteral("  ") + time;
}

void MessageLog::logMessage(const QString& text)
{
    const QString line = timeStamp(clock_(), language(), dateSeparator_, timeSeparator_) + QStringLiteral(": ") + text;
    // latest_ keeps the bare text for the status line, and the history keeps the stamped line.
    latest_ = text;
    history_.append(line);
    emit messageLogged(text, line);
}

void MessageLog::logDeviceMessage(Text text, InstrumentId instrument)
{
    logMessage(deviceMessageText(text, instrument, language()));
}

} // namespace ultrik2
