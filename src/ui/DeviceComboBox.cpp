#include "ui/DeviceComboBox.h"

namespace ultrik2 {

DeviceComboBox::DeviceComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setMaxVisibleItems(7);
    connect(this, &QComboBox::activated, this, [this] {
        if (closeUpPending_)
            finishCloseUp();
        else if (!popupShown_ && !replacing_)
            emit chosenWhileClosed();
    });
}

void DeviceComboBox::showPopup()
{
    if (!replacing_)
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
    if (replacing_)
        return;
    // Qt hides the list before it makes the picked entry current: the close is told once the pick
    // is in (activated), or on the next turn of the event loop when nothing was picked.
    closeUpPending_ = true;
    QMetaObject::invokeMethod(this, &DeviceComboBox::finishCloseUp, Qt::QueuedConnection);
}

void DeviceComboBox::finishCloseUp()
{
    if (!closeUpPending_)
        return;
    closeUpPending_ = false;
    emit closeUp();
}

void DeviceComboBox::replaceItems(const QStringList& texts, int index)
{
    replacing_ = true;
    const bool wasOpen = popupShown_;
    if (wasOpen)
        hidePopup();
    {
        const QSignalBlocker block(this);
        clear();
        addItems(texts);
        setCurrentIndex(index);
    }
    if (wasOpen)
        showPopup();
    replacing_ = false;
}

} // namespace ultrik2
