#pragma once
// TForm4: the editor of the instrument's material table, shown modally.

#include "core/common/Texts.h"

#include <QDialog>

namespace ultrik2 {

class MaterialsEditor : public QDialog {
    Q_OBJECT
public:
    explicit MaterialsEditor(QWidget* parent = nullptr);

    void applyLanguage(Language language);
};

} // namespace ultrik2
