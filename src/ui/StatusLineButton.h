#pragma once
// The status line: a flat, left-aligned button showing the latest log message.

#include <QAbstractButton>

namespace ultrik2 {

class StatusLineButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit StatusLineButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

} // namespace ultrik2
