/*
 * Keeps the status bar's device list in step with discovery. updateDeviceList compares each result
 * with the previous table, collects connected and disconnected log lines, rebuilds the
 * two-language texts and keeps or moves the selection. refillDeviceList turns the stored texts
 * into a view in the current language, and selectDeviceByIndex maps a user pick back to the stored
 * table. Only the selection is shared with other threads, through selectionMutex_.
 */
#include "core/instrument/DeviceList.h"

#include "core/common/Format.h"

#include <algorithm>

namespace ultrik2 {

DeviceList::DeviceList(QObject* parent)
    : QObject(parent)
{
    // Neither a port name nor "None": the first update takes its not-connected branch.
    selection_.port = QStringLiteral("1");
    // Until followLanguage is called with another object, the list follows its own language
    // object.
    followLanguage(ownLanguage_);
}

void DeviceList::followLanguage(LanguageState& language)
{
    // Cutting the old connection keeps a switch of the previously followed object from refilling
    // the view; on the first call the connection is empty and nothing is cut.
    disconnect(languageConnection_);
    language_ = &language;
    languageConnection_ =
        connect(&language, &LanguageState::languageChanged, this, [this] { emit viewChanged(refillDeviceList()); });
}

SelectedDevice DeviceList::selectedDevice() const
{
    std::lock_guard lock(selectionMutex_);
    return selection_;
}

QString DeviceList::selectedPort() const
{
    return selectedDevice().port;
}

void DeviceList::setSelection(SelectedDevice selection)
{
    {
        std::lock_guard lock(selectionMutex_);
        if (selection_ == selection)
            return;
        selection_ = selection;
    }
    // Emitted after the lock is released, so a slot that calls selectedDevice() does not try to
    // lock the same non-recursive mutex again.
    emit selectionChanged(selection);
}

QString DeviceList::textOf(std::size_t n) const
{
    // The first text of each pair is the Russian one, the second the English one.
    return language() == Language::Russian ? listTexts_[n].first : listTexts_[n].second;
}

DeviceListUpdate DeviceList::updateDeviceList(const DeviceTable& devices, std::uint16_t deviceCount)
{
    DeviceListUpdate update;
    // A count above kMaxDevices is clipped to 256, so no loop reads past the table.
    const std::size_t count = std::min<std::size_t>(deviceCount, kMaxDevices);
    const auto listed = [&](const DeviceTable& table, std::size_t n, const DeviceEntry& e) {
        return std::any_of(table.begin(), table.begin() + std::ptrdiff_t(n),
                           [&](const DeviceEntry& d) { return d.present && d.sameInstrument(e); });
    };

    // An empty result acts only when a port is still selected, so repeated empty passes log
    // nothing and leave the view alone.
    if (count == 0) {
        if (selectedPort() != noPortName()) {
            for (const DeviceEntry& e : previousDevices_)
                if (e.present)
                    update.log.push_back({Text::LogDeviceDisconnected, e.instrument});
            setSelection({});
            listCount_ = 1;
            listIndex_ = 0;
            listTexts_[0] = {textFor(Text::MsgDeviceNotConnected, Language::Russian),
                             textFor(Text::MsgDeviceNotConnected, Language::English)};
            shownCount_ = 0;
            update.refilled = true;
            update.view = refillDeviceList();
        }
    } else if (devices != previousDevices_) {
        // An old instrument counts as gone unless the same port and instrument is among the new
        // entries. Example: A on one port, then A on another port gives one disconnected line and
        // one connected line.
        for (const DeviceEntry& e : previousDevices_)
            if (e.present && !listed(devices, count, e))
                update.log.push_back({Text::LogDeviceDisconnected, e.instrument});
        for (std::size_t n = 0; n < count; ++n)
            if (!listed(previousDevices_, kMaxDevices, devices[n]))
                update.log.push_back({Text::LogDeviceConnected, devices[n].instrument});

        for (std::size_t n = 0; n < count; ++n)
            listTexts_[n] = {deviceIdentity(devices[n].instrument, Language::Russian),
                             deviceIdentity(devices[n].instrument, Language::English)};
        listCount_ = static_cast<std::uint16_t>(count);

        // Keep the selected instrument when it is still there, otherwise take the first one.
        const SelectedDevice current = selectedDevice();
        // k stays 0 when no port was selected or the selected instrument is missing, so the first
        // new entry becomes the selection.
        std::size_t k = 0;
        if (current.port != noPortName()) {
            for (std::size_t n = 0; n < count; ++n) {
                if (devices[n].portName == current.port && devices[n].instrument == current.instrument) {
                    k = n;
                    break;
                }
            }
        }
        listIndex_ = int(k);
        setSelection({devices[k].portName, devices[k].instrument});
        shownCount_ = int(count);
        update.refilled = true;
        update.view = refillDeviceList();
    }
    // Stored in both branches, so the next pass compares against this result even when it was
    // empty.
    previousDevices_ = devices;
    return update;
}

DeviceListView DeviceList::refillDeviceList() const
{
    DeviceListView view;
    for (std::size_t i = 0; i < listCount_; ++i)
        view.texts.append(textOf(i));
    view.index = listIndex_;
    view.countText = countText();
    return view;
}

void DeviceList::selectDeviceByIndex(int index)
{
    // One entry with nothing shown beside it is the single "not connected" entry; picking it
    // clears the selection.
    if (listCount_ == 1 && shownCount_ == 0) {
        setSelection({});
        return;
    }
    // An index outside the table (an empty drop-down reports -1) leaves the selection alone.
    if (index < 0 || std::size_t(index) >= kMaxDevices)
        return;
    // The pick is read from the last stored discovery table, whose first entries are the
    // instruments the list shows in the same order.
    const DeviceEntry& e = previousDevices_[std::size_t(index)];
    setSelection({e.portName, e.instrument});
    // The drop-down shows the choice again after a language switch.
    if (index < listCount_)
        listIndex_ = index;
}

} // namespace ultrik2
