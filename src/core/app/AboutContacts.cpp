/*
 * Gives the about box its contact texts and links: the maker, phone and site lines come from the
 * text table in the requested language, the three mail addresses are fixed, and siteUrl and
 * mailUrl turn an address into a link to open.
 */
#include "core/app/AboutContacts.h"

#include <QUrlQuery>

namespace ultrik2 {

QString aboutMakerLine(Language language)
{
    return textFor(Text::AboutMakerLine, language);
}

QString aboutPhoneLine1(Language language)
{
    return textFor(Text::AboutPhoneLine1, language);
}

QString aboutPhoneLine2(Language language)
{
    return textFor(Text::AboutPhoneLine2, language);
}

QString aboutSiteAddress(Language language)
{
    return textFor(Text::AboutSiteAddress, language);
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
    // An address with a scheme is parsed whole, and strict mode leaves a malformed one invalid
    // rather than guessed at.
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
    // Decoded mode takes the address literally and the subject goes in as a query item, so QUrl
    // encodes each part itself.
    url.setPath(address.trimmed(), QUrl::DecodedMode);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("Subject"), subject);
    url.setQuery(query);
    return url;
}

} // namespace ultrik2
