#pragma once
// The modal message window. It closes only through its button.

#include "core/common/Texts.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace ultrik2 {

class MessageWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 300;
    static constexpr int kClientHeight = 94;
    static constexpr int kButtonWidth = 90;
    static constexpr int kButtonHeight = 25;

    explicit MessageWindow(QWidget* parent = nullptr);

    // Shows `text` modally and returns once the button was pressed.
    void showText(const QString& text, Language language);

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* label_;
    QPushButton* button_;
    bool closedByButton_ = false;
};

} // namespace ultrik2
