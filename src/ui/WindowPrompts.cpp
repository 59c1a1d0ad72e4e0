#include "ui/WindowPrompts.h"

#include "core/session/ProjectFileCommands.h"
#include "ui/MessageWindow.h"
#include "ui/QuestionWindow.h"

#include <QDir>
#include <QFileDialog>
#include <QStringList>

namespace ultrik2 {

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
    if (!message_ || messages.isEmpty())
        return;
    const Language language = language_();
    QStringList lines;
    for (const FileMessage& m : messages)
        lines.append(fileFailureText(m.text, m.fileName, m.cause, language));
    message_->showText(lines.join(u'\n'), language);
}

bool WindowPrompts::askYesNo(Text question)
{
    return question_ && question_->ask(textFor(question, language_()), language_());
}

QString WindowPrompts::dialogFilter(const QString& tableFilter)
{
    return tableFilter.section(u'|', 0, 0);
}

QString WindowPrompts::chooseFileToOpen(Text title, const QString& folder, Text filter)
{
    const Language language = language_();
    QFileDialog dialog(dialogParent_, textFor(title, language), folder, dialogFilter(textFor(filter, language)));
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return chosenFile(dialog);
}

QString WindowPrompts::chooseFileToSave(Text title, const QString& folder, const QString& suggestedName, Text filter)
{
    const Language language = language_();
    // The dialog asks before overwriting and accepts only existing folders.
    QFileDialog dialog(dialogParent_, textFor(title, language), folder, dialogFilter(textFor(filter, language)));
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(suggestedName);
    return chosenFile(dialog);
}

QString WindowPrompts::chosenFile(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

} // namespace ultrik2
