#pragma once
// What command logic asks of the user. The windows supply the real dialogs; tests supply
// scripted answers. Texts are bilingual pairs shown in the current language.

#include "core/common/InstrumentId.h"
#include "core/common/Texts.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace ultrik2 {

// One file's trouble as a message names it: the message, the file name and the cause.
struct FileMessage {
    Text text;
    QString fileName;
    Text cause;
};

class Prompts {
public:
    virtual ~Prompts() = default;

    // The modal message window with the pair's text; returns once the user closed it.
    virtual void showMessage(Text text) = 0;
    // The message window naming a file and the cause of its trouble:
    // "Ошибка чтения файла проекта ''a.ultrik2'': файл не найден".
    virtual void showFileMessage(Text text, const QString& fileName, Text cause) = 0;
    // Several such messages at once, one line each in one message window. By default one window
    // after another.
    virtual void showFileMessages(const QList<FileMessage>& messages)
    {
        for (const FileMessage& m : messages)
            showFileMessage(m.text, m.fileName, m.cause);
    }

    // The message window about one instrument: the pair's text and the instrument as the log
    // names it ("Отключен прибор ''УЛЬТРИК-2.2 №007''"). By default the pair's text alone.
    virtual void showDeviceMessage(Text text, InstrumentId instrument)
    {
        (void)instrument;
        showMessage(text);
    }

    // The modal question window; true for Yes, false for No.
    virtual bool askYesNo(Text question) = 0;

    // File choice. `filter` is a pair in the "Description (*.ext)|*.ext" form of the text table.
    // The result is the full path, empty when the user cancelled.
    virtual QString chooseFileToOpen(Text title, const QString& folder, Text filter) = 0;
    virtual QString chooseFileToSave(Text title, const QString& folder, const QString& suggestedName, Text filter) = 0;

    // The chosen file and the pair of the filter it was chosen under (0 for the first one), for a
    // filter of several "Description (*.ext)|*.ext" pairs joined by '|'.
    struct SaveChoice {
        QString path; // empty when the user cancelled
        int filter = 0;
    };
    virtual SaveChoice chooseFileToSaveAs(Text title, const QString& folder, const QString& suggestedName, Text filter)
    {
        return {chooseFileToSave(title, folder, suggestedName, filter), 0};
    }
};

} // namespace ultrik2
