#pragma once
// The device list of the status bar as data: which instruments discovery found, what the list
// shows in both languages, which instrument is selected, and which log lines a change produces.
// Runs on the main thread; only the selection is read by the worker, under a lock. It announces
// every change of the selection, so nothing has to poll it.

#include "core/common/InstrumentId.h"
#include "core/common/InstrumentNames.h"
#include "core/common/LanguageState.h"
#include "core/common/Texts.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace ultrik2 {

inline constexpr std::size_t kMaxDevices = 256;

struct DeviceEntry {
    bool present = false; // identified
    QString portName = noPortName();
    InstrumentId instrument;

    // The same instrument on the same port.
    bool sameInstrument(const DeviceEntry& other) const
    {
        return portName == other.portName && instrument == other.instrument;
    }
    friend bool operator==(const DeviceEntry&, const DeviceEntry&) = default;
};

using DeviceTable = std::array<DeviceEntry, kMaxDevices>;

// What the drop-down shows: its entries, the selected one, and the count beside it.
struct DeviceListView {
    QStringList texts;
    int index = 0;
    QString countText;
    friend bool operator==(const DeviceListView&, const DeviceListView&) = default;
};

struct DeviceListUpdate {
    bool refilled = false; // the drop-down is to be replaced by `view` (closed and reopened if it was open)
    DeviceListView view;
    std::vector<DeviceLogLine> log; // in the order they are to be written
};

class DeviceList : public QObject {
    Q_OBJECT
public:
    explicit DeviceList(QObject* parent = nullptr);

    // The texts follow `language` from now on (the program's one language object); until then
    // the list has a language object of its own, which setLanguage sets. Each switch is announced
    // once by viewChanged.
    void followLanguage(LanguageState& language);
    void setLanguage(Language language) { language_->setLanguage(language); }
    Language language() const { return language_->language(); }

    // The result of a discovery: entries 0..deviceCount-1 of `devices` are the identified instruments.
    DeviceListUpdate updateDeviceList(const DeviceTable& devices, std::uint16_t deviceCount);
    // The entries as they stand, in the current language.
    DeviceListView refillDeviceList() const;
    // The user picked list entry `index`.
    void selectDeviceByIndex(int index);

    // The selection; safe from any thread.
    SelectedDevice selectedDevice() const;
    QString selectedPort() const;

    std::uint16_t listCount() const { return listCount_; }
    int listIndex() const { return listIndex_; }
    const DeviceTable& previousDevices() const { return previousDevices_; }
    QString countText() const { return QString::number(shownCount_); }

signals:
    // The selected instrument changed (a pick, or discovery found it gone or new); main thread.
    void selectionChanged(const ultrik2::SelectedDevice& selection);
    // The language changed: the drop-down is to show `view`, the same entries in the new language.
    void viewChanged(const ultrik2::DeviceListView& view);

private:
    void setSelection(SelectedDevice selection);
    QString textOf(std::size_t n) const;

    LanguageState ownLanguage_;
    LanguageState* language_ = &ownLanguage_;
    QMetaObject::Connection languageConnection_;
    mutable std::mutex selectionMutex_;
    SelectedDevice selection_;
    DeviceTable previousDevices_;
    std::uint16_t listCount_ = 0;
    int listIndex_ = 0;
    std::array<std::pair<QString, QString>, kMaxDevices> listTexts_;
    int shownCount_ = 0; // the number shown beside the list
};

} // namespace ultrik2
