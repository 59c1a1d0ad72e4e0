#pragma once
// The device list of the status bar: a drop-down list that tells when it opens and closes, and
// when a choice was made on it.

#include <QComboBox>

namespace ultrik2 {

class DeviceComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DeviceComboBox(QWidget* parent = nullptr);

    void showPopup() override;
    void hidePopup() override;

    // Puts `texts` in place with entry `index` current, without telling anyone; an open list is
    // closed and opened again around it.
    void replaceItems(const QStringList& texts, int index);

signals:
    void dropDown();
    // The list closed, with or without a new choice; the current index is the entry chosen.
    void closeUp();
    // An entry was chosen while the list was closed (arrow keys or the mouse wheel over it).
    void chosenWhileClosed();

private:
    void finishCloseUp();

    bool popupShown_ = false;
    bool closeUpPending_ = false;
    bool replacing_ = false;
};

} // namespace ultrik2
