#pragma once
// Prompts answered from a script: questions and file choices are queued in advance, and every
// message, question and file dialog is recorded. With `windows` set, messages and questions go
// to those prompts instead (the real message and question windows of a widget test), while file
// choices stay scripted, so no test ever drives a live file dialog.

#include "core/app/ProjectFileCommands.h"
#include "core/app/Prompts.h"
#include "core/instrument/DeviceList.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace ultrik2::test {

class ScriptedPrompts : public Prompts {
public:
    struct FileDialog {
        Text title;
        QString folder;
        QString suggestedName; // empty for an open dialog
        Text filter;
    };

    explicit ScriptedPrompts(Prompts* windows = nullptr)
        : windows_(windows)
    {
    }

    std::deque<bool> answers;
    std::deque<QString> openChoices;
    std::deque<QString> saveChoices; // an empty string cancels
    std::deque<int> saveFilters;     // the filter pair each save choice is made under; 0 when none is queued
    std::vector<Text> messages;
    std::vector<QString> deviceMessages; // in full, in Russian
    std::vector<QString> fileMessages;
    std::vector<Text> questions;
    std::vector<Text> asked; // messages and questions in the order they came
    std::vector<FileDialog> openDialogs;
    std::vector<FileDialog> saveDialogs;
    std::vector<FileDialog> dialogs; // open and save dialogs in the order they came

    void showMessage(Text text) override
    {
        messages.push_back(text);
        asked.push_back(text);
        if (windows_)
            windows_->showMessage(text);
    }
    // Recorded as its text, and in full (in Russian) in `fileMessages`.
    void showFileMessage(Text text, const QString& fileName, Text cause) override
    {
        messages.push_back(text);
        asked.push_back(text);
        fileMessages.push_back(fileFailureText(text, fileName, cause, Language::Russian));
        if (windows_)
            windows_->showFileMessage(text, fileName, cause);
    }
    // Recorded as its text, and in full (in Russian) in `deviceMessages`.
    void showDeviceMessage(Text text, InstrumentId instrument) override
    {
        messages.push_back(text);
        asked.push_back(text);
        deviceMessages.push_back(deviceMessageText(text, instrument, Language::Russian));
        if (windows_)
            windows_->showDeviceMessage(text, instrument);
    }
    bool askYesNo(Text question) override
    {
        questions.push_back(question);
        asked.push_back(question);
        if (windows_)
            return windows_->askYesNo(question);
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question " << int(question);
            return false;
        }
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    QString chooseFileToOpen(Text title, const QString& folder, Text filter) override
    {
        openDialogs.push_back({title, folder, {}, filter});
        dialogs.push_back(openDialogs.back());
        return take(openChoices);
    }
    QString chooseFileToSave(Text title, const QString& folder, const QString& suggestedName, Text filter) override
    {
        saveDialogs.push_back({title, folder, suggestedName, filter});
        dialogs.push_back(saveDialogs.back());
        return take(saveChoices);
    }
    SaveChoice chooseFileToSaveAs(Text title, const QString& folder, const QString& suggestedName, Text filter) override
    {
        const QString path = chooseFileToSave(title, folder, suggestedName, filter);
        int chosenFilter = 0;
        if (!saveFilters.empty()) {
            chosenFilter = saveFilters.front();
            saveFilters.pop_front();
        }
        return {path, chosenFilter};
    }

private:
    static QString take(std::deque<QString>& choices)
    {
        if (choices.empty()) {
            ADD_FAILURE() << "unexpected file dialog";
            return {};
        }
        QString s = choices.front();
        choices.pop_front();
        return s;
    }

    Prompts* windows_;
};

} // namespace ultrik2::test
