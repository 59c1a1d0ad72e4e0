#include "ui/WindowPrompts.h"

#include "ui/MessageWindow.h"
#include "ui/QuestionWindow.h"

#include <QDir>
#include <QFileDialog>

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
    return QFileDialog::getOpenFileName(dialogParent_, textFor(title, language), folder,
                                        dialogFilter(textFor(filter, language)));
}

QString WindowPrompts::chooseFileToSave(Text title, const QString& folder,
                                        const QString& suggestedName, Text filter)
{
    const Language language = language_();
    // The dialog asks before overwriting and accepts only existing folders.
    return QFileDialog::getSaveFileName(dialogParent_, textFor(title, language),
                                        QDir(folder).filePath(suggestedName),
                                        dialogFilter(textFor(filter, language)));
}

} // namespace ultrik2
