#pragma once
// TForm2: the instrument's screen, shown modally.

#include "core/common/Texts.h"

#include <QDialog>

namespace ultrik2 {

class ScreenWindow : public QDialog {
    Q_OBJECT
public:
    explicit ScreenWindow(QWidget* parent = nullptr);

    void applyLanguage(Language language);
};

} // namespace ultrik2
