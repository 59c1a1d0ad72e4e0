/*
 * Carries out the Prompts interface with the program's message and question windows and with Qt
 * file dialogs. Each call reads the current language from the stored callback when it runs, so a
 * language change shows in the next prompt. Until setWindows supplies the windows, messages are
 * dropped and askYesNo answers false. File dialogs are parented to dialogParent_ and receive the
 * program's pipe-separated filter texts converted by dialogFilter.
 */
#include "ui/WindowPrompts.h"

#include "ui/MessageWindow.h"
#include "ui/ObjectNames.h"
#include "ui/QuestionWindow.h"

#include "core/app/ProjectFileCommands.h"
#include "core/instrument/DeviceList.h"

#include <QDir>
#include <QFileDialog>
#include <QStringList>

#include <algorithm>

namespace ultrik2 {

namespace names = ui::names;

WindowPrompts::WindowPrompts(std::function<Language()> language, QWidget* dialogParent)
    : language_(std::move(language))
    , dialogParent_(dialogParent)
{
}

void WindowPrompts::showMessage(Text text)
{
    if (message_)
        message_->showText(textFor(text, language_()), language_());
}

void WindowPrompts::showFileMessage(Text text, const QString& fileName, Text cause)
{
    if (message_)
        message_->showText(fileFailureText(text, fileName, cause, language_()), language_());
}

void WindowPrompts::showFileMessages(const QList<FileMessage>& messages)
{
    // A list of failures becomes a single message with one line per file, all in the same
    // language. An empty list shows nothing.
    if (!message_ || messages.isEmpty())
        return;
    const Language language = language_();
    QStringList lines;
    for (const FileMessage& m : messages)
        lines.append(fileFailureText(m.text, m.fileName, m.cause, language));
    message_->showText(lines.join(u'\n'), language);
}

void WindowPrompts::showDeviceMessage(Text text, InstrumentId instrument)
{
    if (message_)
        message_->showText(deviceMessageText(text, instrument, language_()), language_());
}

bool WindowPrompts::askYesNo(Text question)
{
    return question_ && question_->ask(textFor(question, language_()), language_());
}

QString WindowPrompts::dialogFilter(const QString& tableFilter)
{
    // The pairs alternate description and pattern; the dialog shows the descriptions.
    const QStringList parts = tableFilter.split(u'|');
    QStringList descriptions;
    // Only even indexes are kept, because those are the descriptions. For example, "A (*.a)|*.a|B
    // (*.b)|*.b" splits into four parts and keeps parts 0 and 2. A text without any '|' passes
    // through as a single filter.
    for (qsizetype i = 0; i < parts.size(); i += 2)
        descriptions.append(parts[i]);
    return descriptions.join(QStringLiteral(";;"));
}

QString WindowPrompts::chooseFileToOpen(Text title, const QString& folder, Text filter)
{
    const Language language = language_();
    QFileDialog dialog(dialogParent_, textFor(title, language), folder, dialogFilter(textFor(filter, language)));
    dialog.setObjectName(QString::fromLatin1(names::openFileDialog));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return chosenFile(dialog);
}

QString WindowPrompts::chooseFileToSave(Text title, const QString& folder, const QString& suggestedName, Text filter)
{
    return chooseFileToSaveAs(title, folder, suggestedName, filter).path;
}

Prompts::SaveChoice WindowPrompts::chooseFileToSaveAs(Text title, const QString& folder, const QString& suggestedName,
                                                      Text filter)
{
    const Language language = language_();
    const QString filters = dialogFilter(textFor(filter, language));
    // The dialog asks before overwriting and accepts only existing folders.
    QFileDialog dialog(dialogParent_, textFor(title, language), folder, filters);
    dialog.setObjectName(QString::fromLatin1(names::saveFileDialog));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(suggestedName);
    const QString path = chosenFile(dialog);
    // The index is the position of the filter the user left selected within the same ";;" list.
    // indexOf returns -1 when that filter is not found, and max turns this into 0, the first
    // filter. The index is filled in even when the dialog was cancelled and the path is empty.
    return {path,
            int(std::max<qsizetype>(0, filters.split(QStringLiteral(";;")).indexOf(dialog.selectedNameFilter())))};
}

QString WindowPrompts::chosenFile(QFileDialog& dialog)
{
    // exec runs the dialog modally. Rejecting it, or accepting it with nothing selected, gives an
    // empty path.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

} // namespace ultrik2
