#pragma once
// The history window: every log line of the run, oldest first, shown beside the main window.

#include "core/common/LanguageState.h"
#include "core/common/Texts.h"

#include <QWidget>

class QPlainTextEdit;

namespace ultrik2 {

class MessageLog;

class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 600;
    static constexpr int kClientHeight = 150;

    HistoryWindow(MessageLog& log, const LanguageState& language, QWidget* parent = nullptr);

    // Shows the window centred on the desktop, or raises it when already open.
    void showHistory();

private:
    void applyLanguage(Language language);

    QPlainTextEdit* logView_;
    bool placed_ = false;
};

} // namespace ultrik2
