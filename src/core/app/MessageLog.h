#pragma once
// The program's message log: the latest message for the status line and every line of the run,
// each with its time stamp, for the history window.

#include "core/common/InstrumentId.h"
#include "core/common/LanguageState.h"
#include "core/common/Texts.h"

#include <QChar>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace ultrik2 {

class MessageLog : public QObject {
    Q_OBJECT
public:
    explicit MessageLog(QObject* parent = nullptr);

    // Lines follow `language` from now on (the program's one language object); until then the
    // log has a language object of its own, which setLanguage sets.
    void followLanguage(LanguageState& language) { language_ = &language; }
    void setLanguage(Language language) { language_->setLanguage(language); }
    Language language() const { return language_->language(); }

    // Replaceable for tests; defaults to the local date and time and the system's separators.
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    void setSeparators(QChar date, QChar time)
    {
        dateSeparator_ = date;
        timeSeparator_ = time;
    }

    // `text` is already in the current language.
    void logMessage(const QString& text);
    // The pair's text, " ''", the model name, " №", the device number and "''".
    void logDeviceMessage(Text text, InstrumentId instrument);

    QString latest() const { return latest_; }
    const QStringList& history() const { return history_; }

    // "dd/mm/yy  hh:mm:ss,zzz" (Russian) or "mm/dd/yy  hh:mm:ss,zzz" (English) with the given
    // separators in place of '/' and ':'.
    static QString timeStamp(const QDateTime& moment, Language language, QChar dateSeparator, QChar timeSeparator);
    static QChar systemDateSeparator();
    static QChar systemTimeSeparator();

signals:
    // `line` is the history line: the time stamp, ": " and the text.
    void messageLogged(const QString& text, const QString& line);

private:
    LanguageState ownLanguage_;
    LanguageState* language_ = &ownLanguage_;
    std::function<QDateTime()> clock_;
    QChar dateSeparator_;
    QChar timeSeparator_;
    QString latest_;
    QStringList history_;
};

} // namespace ultrik2
