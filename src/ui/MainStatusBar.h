#pragma once
// The main window's status bar: the latest log line (a button that opens the history), the device
// list with the count of instruments, and the inert panel the focus rests on after a choice. It
// shows the instrument service's device list in the current language and hands the user's pick to the
// selection, which moves the projects folder to the instrument's own.

#include "core/app/Folders.h"

#include <QObject>

class QLabel;
class QMainWindow;

namespace ultrik2 {

class DeviceComboBox;
class InstrumentService;
class MessageLog;
class StatusLineButton;
struct DeviceListView;

class MainStatusBar : public QObject {
    Q_OBJECT
public:
    static constexpr int kLogPanelWidth = 700;
    static constexpr int kDevicePanelWidth = 160;

    // The device list's entries follow the language through the service's deviceListChanged.
    MainStatusBar(QMainWindow& window, InstrumentService& instruments, MessageLog& log, ProjectFolders& folders,
                  const QString& documentsFolder);

signals:
    // The log line was clicked.
    void historyRequested();

private:
    void fillDeviceList(const DeviceListView& view);
    void onDropDown();
    void onDeviceChosen();
    void selectListedDevice();

    QMainWindow& window_;
    InstrumentService& instruments_;
    MessageLog& log_;
    ProjectFolders& folders_;
    QString documentsFolder_;
    StatusLineButton* logButton_ = nullptr;
    DeviceComboBox* deviceList_ = nullptr;
    QLabel* deviceCount_ = nullptr;
    QLabel* focusRest_ = nullptr;
    int pointerX_ = 0;
    int pointerY_ = 0;
};

} // namespace ultrik2
