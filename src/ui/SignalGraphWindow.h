#pragma once
// TForm9: the received signal of one measurement in a window of its own.

#include "core/common/Texts.h"

#include <QWidget>

namespace ultrik2 {

class SignalGraphWindow : public QWidget {
    Q_OBJECT
public:
    explicit SignalGraphWindow(QWidget* parent = nullptr);

    void applyLanguage(Language language);
};

} // namespace ultrik2
