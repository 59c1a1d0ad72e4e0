#pragma once
// The main window's status bar: the latest log line (a button that opens the history), the device
// list with the count of instruments, and the inert panel the focus rests on after a choice. It
// shows the worker's device list in the current language and hands the user's pick to the
// selection, which moves the projects folder to the instrument's own.

#include "core/app/Folders.h"

#include <QObject>

class QLabel;
class QMainWindow;

namespace ultrik2 {

class DeviceComboBox;
class DeviceWorker;
class LanguageState;
class MessageLog;
class StatusLineButton;
struct DeviceListView;

class MainStatusBar : public QObject {
    Q_OBJECT
public:
    static constexpr int kLogPanelWidth = 700;
    static constexpr int kDevicePanelWidth = 160;

    MainStatusBar(QMainWindow& window, DeviceWorker& worker, MessageLog& log, const LanguageState& language,
                  ProjectFolders& folders, const QString& documentsFolder);

signals:
    // The log line was clicked.
    void historyRequested();

private:
    void fillDeviceList(const DeviceListView& view);
    void onDropDown();
    void onDeviceChosen();
    void selectListedDevice();

    QMainWindow& window_;
    DeviceWorker& worker_;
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
