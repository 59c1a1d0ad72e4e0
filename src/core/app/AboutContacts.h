#pragma once
// The maker's contacts shown in the about box, and the links built from them.

#include "core/common/Texts.h"

#include <QString>
#include <QUrl>

namespace ultrik2 {

QString aboutMakerLine(Language language);
QString aboutPhoneLine1(Language language);
QString aboutPhoneLine2(Language language);
// A national site in Russian, an international one in English.
QString aboutSiteAddress(Language language);
// The mail addresses are the same in both languages.
QString aboutGeneralMail();
QString aboutSupportMail();
QString aboutServiceMail();

// The web page of a site address as the link shows it ("www.host" or a full address).
QUrl siteUrl(const QString& address);
// "mailto:" + address + "?Subject=" + subject, each part encoded on its own.
QUrl mailUrl(const QString& address, const QString& subject);

} // namespace ultrik2
