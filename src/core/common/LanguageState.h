#pragma once
// The one current language of a run: everything that shows text reads it here and follows
// languageChanged, so a switch reaches every window, model and log line at once.

#include "core/common/Language.h"

#include <QObject>

namespace ultrik2 {

class LanguageState : public QObject {
    Q_OBJECT
public:
    explicit LanguageState(Language language = Language::Russian, QObject* parent = nullptr);

    Language language() const { return language_; }
    // Announces the new language; returns false and stays silent when it is the current one.
    bool setLanguage(Language language);

signals:
    void languageChanged(ultrik2::Language language);

private:
    Language language_;
};

} // namespace ultrik2
