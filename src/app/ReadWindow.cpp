/*
 * Sets up a dialog whose only state is its object name and a window title looked up per language.
 */
#include "app/ReadWindow.h"

namespace ultrik2 {

ReadWindow::ReadWindow(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm6"));
    // Starts titled in Russian until a later applyLanguage call changes it.
    applyLanguage(Language::Russian);
}

void ReadWindow::applyLanguage(Language language)
{
    setWindowTitle(textFor(Text::ReadCaption, language));
}

} // namespace ultrik2
