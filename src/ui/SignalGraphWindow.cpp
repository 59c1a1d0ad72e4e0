#include "ui/SignalGraphWindow.h"

namespace ultrik2 {

SignalGraphWindow::SignalGraphWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("TForm9"));
    applyLanguage(Language::Russian);
}

void SignalGraphWindow::applyLanguage(Language language)
{
    setWindowTitle(textFor(Text::GraphCaption, language));
}

} // namespace ultrik2
