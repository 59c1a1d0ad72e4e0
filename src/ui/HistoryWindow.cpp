/*
 * Builds a read-only, unwrapped log view that fills a top-level window. It fills the view with the
 * log's past lines, then appends each newly logged line, and keeps the caption in the current
 * language. Only the first showing centres the window on the desktop; later showings leave it
 * where the user put it.
 */
#include "ui/HistoryWindow.h"

#include "ui/ObjectNames.h"
#include "ui/WindowPlacement.h"

#include "core/app/MessageLog.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace ultrik2 {

namespace names = ui::names;

HistoryWindow::HistoryWindow(MessageLog& log, const LanguageState& language, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , logView_(new QPlainTextEdit(this))
{
    setObjectName(QString::fromLatin1(names::historyWindow));
    resize(kClientWidth, kClientHeight);
    logView_->setObjectName(QString::fromLatin1(names::historyLog));
    logView_->setReadOnly(true);
    logView_->setLineWrapMode(QPlainTextEdit::NoWrap);
    logView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(logView_);
    for (const QString& line : log.history())
        logView_->appendPlainText(line);
    // The lambda's context object is logView_, so the connection ends with the view. Of the two
    // signal arguments only the second, the line, is appended.
    connect(&log, &MessageLog::messageLogged, logView_,
            [this](const QString&, const QString& line) { logView_->appendPlainText(line); });
    applyLanguage(language.language());
    connect(&language, &LanguageState::languageChanged, this, &HistoryWindow::applyLanguage);
}

void HistoryWindow::applyLanguage(Language language)
{
    setWindowTitle(textFor(Text::HistoryCaption, language));
}

void HistoryWindow::showHistory()
{
    // placed_ stays true once set, so a hidden window shown again keeps its position instead of
    // being centred again.
    if (!isVisible() && !placed_) {
        centreOnDesktop(this);
        placed_ = true;
    }
    show();
    raise();
    activateWindow();
}

} // namespace ultrik2
