#include "ui/DeviceComboBox.h"

namespace ultrik2 {

DeviceComboBox::DeviceComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setMaxVisibleItems(7);
}

void DeviceComboBox::showPopup()
{
    emit dropDown();
    popupShown_ = true;
    QComboBox::showPopup();
}

void DeviceComboBox::hidePopup()
{
    QComboBox::hidePopup();
    if (!popupShown_)
        return;
    popupShown_ = false;
    emit closeUp();
}

} // namespace ultrik2
