#include "ui/ScreenWindow.h"

namespace ultrik2 {

ScreenWindow::ScreenWindow(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm2"));
    applyLanguage(Language::Russian);
}

void ScreenWindow::applyLanguage(Language language)
{
    setWindowTitle(textFor(Text::ScreenCaption, language));
}

} // namespace ultrik2
