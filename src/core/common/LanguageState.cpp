/*
 * Holds the current language and emits languageChanged only on an actual change, so listeners
 * never react to a repeated choice.
 */
#include "core/common/LanguageState.h"

namespace ultrik2 {

LanguageState::LanguageState(Language language, QObject* parent)
    : QObject(parent)
    , language_(language)
{
}

bool LanguageState::setLanguage(Language language)
{
    if (language == language_)
        return false;
    language_ = language;
    emit languageChanged(language);
    return true;
}

} // namespace ultrik2
