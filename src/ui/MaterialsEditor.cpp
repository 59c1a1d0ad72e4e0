#include "ui/MaterialsEditor.h"

namespace ultrik2 {

MaterialsEditor::MaterialsEditor(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm4"));
    applyLanguage(Language::Russian);
}

void MaterialsEditor::applyLanguage(Language language)
{
    setWindowTitle(textFor(Text::MaterialsCaption, language));
}

} // namespace ultrik2
