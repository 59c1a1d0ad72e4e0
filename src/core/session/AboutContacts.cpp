/*
 * Supplies the fixed contact lines of the about window in the chosen language and turns an address
 * string into a URL to open. siteUrl keeps an address that already names a scheme and otherwise
 * builds an https URL with that host and a root path. mailUrl builds a mailto URL carrying the
 * subject as a query item.
 */
#include "core/session/AboutContacts.h"

#include <QUrlQuery>

namespace ultrik2 {

namespace {
QString pick(Language language, const char8_t* russian, const char8_t* english)
{
    // Any language other than Russian gets the English text.
    return QString::fromUtf8(language == Language::Russian ? russian : english);
}
} // namespace

QString aboutMakerLine(Language language)
{
    return pick(language, u8"Велиметрика, Россия", u8"Velimetrika, Russia");
}

QString aboutPhoneLine1(Language language)
{
    return pick(language, u8"+7 (000) 000-00-01", u8"+7 (000) 000-00-01");
}

QString aboutPhoneLine2(Language language)
{
    return pick(language, u8"+7 (000) 000-00-02", u8"+7 (000) 000-00-02");
}

QString aboutSiteAddress(Language language)
{
    return pick(language, u8"www.velimetrika-ru.example", u8"www.velimetrika.example");
}

QString aboutGeneralMail()
{
    return QStringLiteral("info@velimetrika.example");
}

QString aboutSupportMail()
{
    return QStringLiteral("support@velimetrika.example");
}

QString aboutServiceMail()
{
    return QStringLiteral("service@velimetrika.example");
}

QUrl siteUrl(const QString& address)
{
    const QString trimmed = address.trimmed();
    // An address that already contains a scheme separator is parsed strictly as given, not forced
    // to https.
    if (trimmed.contains(QLatin1String("://")))
        return QUrl(trimmed, QUrl::StrictMode);
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(trimmed, QUrl::StrictMode);
    url.setPath(QStringLiteral("/"));
    return url;
}

QUrl mailUrl(const QString& address, const QString& subject)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // DecodedMode takes the address literally, so a percent sign in it is not read as the start of
    // an escape.
    url.setPath(address.trimmed(), QUrl::DecodedMode);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("Subject"), subject);
    url.setQuery(query);
    return url;
}

} // namespace ultrik2
