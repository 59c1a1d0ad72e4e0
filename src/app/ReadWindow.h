#pragma once
// TForm6: progress of a read from the instrument's archive, shown modally.

#include "common/Texts.h"

#include <QDialog>

namespace ultrik2 {

class ReadWindow : public QDialog {
    Q_OBJECT
public:
    explicit ReadWindow(QWidget* parent = nullptr);

    void applyLanguage(Language language);
};

} // namespace ultrik2
