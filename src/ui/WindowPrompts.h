#pragma once
// The prompts of the running program: the message and question windows and the file dialogs.

#include "core/app/Prompts.h"

#include <functional>

class QFileDialog;
class QWidget;

namespace ultrik2 {

class MessageWindow;
class QuestionWindow;

class WindowPrompts : public Prompts {
public:
    WindowPrompts(std::function<Language()> language, QWidget* dialogParent);

    void setDialogParent(QWidget* parent) { dialogParent_ = parent; }
    void setWindows(MessageWindow* message, QuestionWindow* question)
    {
        message_ = message;
        question_ = question;
    }

    void showMessage(Text text) override;
    void showFileMessage(Text text, const QString& fileName, Text cause) override;
    void showFileMessages(const QList<FileMessage>& messages) override;
    void showDeviceMessage(Text text, InstrumentId instrument) override;
    bool askYesNo(Text question) override;
    QString chooseFileToOpen(Text title, const QString& folder, Text filter) override;
    QString chooseFileToSave(Text title, const QString& folder, const QString& suggestedName, Text filter) override;
    SaveChoice chooseFileToSaveAs(Text title, const QString& folder, const QString& suggestedName,
                                  Text filter) override;

    // "Description (*.ext)|*.ext" as a file dialog filter: "Description (*.ext)". Several pairs
    // ("A (*.a)|*.a|B (*.b)|*.b") give one dialog filter each, joined by ";;".
    static QString dialogFilter(const QString& tableFilter);

private:
    // The dialog's one chosen file once it was accepted, empty when it was cancelled.
    static QString chosenFile(QFileDialog& dialog);

    std::function<Language()> language_;
    QWidget* dialogParent_;
    MessageWindow* message_ = nullptr;
    QuestionWindow* question_ = nullptr;
};

} // namespace ultrik2
