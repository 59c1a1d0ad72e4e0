#pragma once
// Prompts answered from a script: every message, question and file dialog is recorded, file
// choices come from queues (an empty string cancels), and anything unscripted fails the test.

#include "core/session/Prompts.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace ultrik2::test {

class ScriptedPrompts : public Prompts {
public:
    struct Dialog {
        Text title;
        QString folder;
        QString suggestedName; // empty for open dialogs
        Text filter;
    };

    std::deque<bool> answers;
    std::deque<QString> openChoices;
    std::deque<QString> saveChoices;
    std::vector<Text> messages;
    std::vector<Text> questions;
    std::vector<Dialog> dialogs;

    void showMessage(Text text) override { messages.push_back(text); }
    bool askYesNo(Text question) override
    {
        questions.push_back(question);
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question";
            return false;
        }
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    QString chooseFileToOpen(Text title, const QString& folder, Text filter) override
    {
        dialogs.push_back({title, folder, QString(), filter});
        return take(openChoices);
    }
    QString chooseFileToSave(Text title, const QString& folder, const QString& suggestedName, Text filter) override
    {
        dialogs.push_back({title, folder, suggestedName, filter});
        return take(saveChoices);
    }

private:
    static QString take(std::deque<QString>& queue)
    {
        if (queue.empty()) {
            ADD_FAILURE() << "unexpected file dialog";
            return {};
        }
        QString choice = queue.front();
        queue.pop_front();
        return choice;
    }
};

} // namespace ultrik2::test
