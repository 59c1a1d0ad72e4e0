#pragma once
// The device list of the status bar: a drop-down list that tells when it opens and closes.

#include <QComboBox>

namespace ultrik2 {

class DeviceComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DeviceComboBox(QWidget* parent = nullptr);

    void showPopup() override;
    void hidePopup() override;
    bool popupShown() const { return popupShown_; }

signals:
    void dropDown();
    // The list closed, with or without a new choice (the current index is the choice).
    void closeUp();

private:
    bool popupShown_ = false;
};

} // namespace ultrik2
