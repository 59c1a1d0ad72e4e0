/*
 * Fills the main window's status bar with four fixed-width panels: the last log line as a button,
 * the device combo box, the instrument count and an inert label. Device-list updates from the
 * instrument service refill the combo box and the count, and the service's log and port-problem
 * signals go to the message log. A choice in the list goes to chooseDevice, and the line it
 * returns, if any, is logged. Opening the list records a pointer position that closing it
 * restores.
 */
#include "ui/MainStatusBar.h"

#include "device/InstrumentService.h"
#include "ui/DeviceComboBox.h"
#include "ui/ObjectNames.h"
#include "ui/StatusLineButton.h"

#include "core/app/MessageLog.h"
#include "core/instrument/DeviceSelection.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QShortcut>
#include <QStatusBar>

namespace ultrik2 {

namespace names = ui::names;

namespace {

constexpr int kLogButtonWidth = 692;
constexpr int kCountPanelWidth = 31;
constexpr int kLastPanelWidth = 50;

} // namespace

MainStatusBar::MainStatusBar(QMainWindow& window, InstrumentService& instruments, MessageLog& log,
                             ProjectFolders& folders, const QString& documentsFolder)
    : QObject(&window)
    , window_(window)
    , instruments_(instruments)
    , log_(log)
    , folders_(folders)
    , documentsFolder_(documentsFolder)
{
    QStatusBar* bar = window.statusBar();
    bar->setObjectName(QString::fromLatin1(names::mainStatusBar));
    bar->setSizeGripEnabled(false);
    // "Прибор не подключен" has to fit the 160-pixel device list.
    QFont barFont = bar->font();
    barFont.setPointSizeF(barFont.pointSizeF() * 0.85);
    bar->setFont(barFont);

    auto* logPanel = new QWidget;
    // The button is narrower than its panel and a stretch follows it, so the panel keeps its width
    // whatever text the button shows.
    logPanel->setFixedWidth(kLogPanelWidth);
    logButton_ = new StatusLineButton(logPanel);
    logButton_->setObjectName(QString::fromLatin1(names::lastLogLine));
    logButton_->setFocusPolicy(Qt::NoFocus);
    logButton_->setFixedWidth(kLogButtonWidth);
    auto* logPanelLayout = new QHBoxLayout(logPanel);
    logPanelLayout->setContentsMargins(0, 0, 0, 0);
    logPanelLayout->addWidget(logButton_);
    logPanelLayout->addStretch();
    connect(logButton_, &StatusLineButton::clicked, this, &MainStatusBar::historyRequested);
    // Only the first argument of messageLogged reaches the button, and each new line replaces the
    // one before.
    connect(&log_, &MessageLog::messageLogged, logButton_, [this](const QString& text) { logButton_->setText(text); });

    deviceList_ = new DeviceComboBox;
    deviceList_->setObjectName(QString::fromLatin1(names::deviceList));
    deviceList_->setFixedWidth(kDevicePanelWidth);
    connect(deviceList_, &DeviceComboBox::dropDown, this, &MainStatusBar::onDropDown);
    connect(deviceList_, &DeviceComboBox::closeUp, this, &MainStatusBar::onDeviceChosen);
    // The entry shown is always the instrument the commands reach.
    connect(deviceList_, &DeviceComboBox::chosenWhileClosed, this, &MainStatusBar::selectListedDevice);
    // Ctrl+D opens the list from anywhere in the window; the arrows and Enter choose.
    auto* listKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), &window_);
    connect(listKey, &QShortcut::activated, deviceList_, [this] {
        deviceList_->setFocus(Qt::ShortcutFocusReason);
        deviceList_->showPopup();
    });

    deviceCount_ = new QLabel(QStringLiteral("0"));
    deviceCount_->setObjectName(QString::fromLatin1(names::deviceCount));
    deviceCount_->setFixedWidth(kCountPanelWidth);
    deviceCount_->setAlignment(Qt::AlignCenter);

    focusRest_ = new QLabel;
    focusRest_->setObjectName(QString::fromLatin1(names::focusRest));
    focusRest_->setFixedWidth(kLastPanelWidth);
    focusRest_->setFocusPolicy(Qt::ClickFocus); // the inert place the focus goes after a choice

    bar->addWidget(logPanel);
    bar->addWidget(deviceList_);
    bar->addWidget(deviceCount_);
    bar->addWidget(focusRest_);

    connect(&instruments_, &InstrumentService::deviceListChanged, this, &MainStatusBar::fillDeviceList);
    connect(&instruments_, &InstrumentService::deviceLogged, this,
            [this](const DeviceLogLine& line) { log_.logDeviceMessage(line.text, line.instrument); });
    // The text is built in the log's language at the moment the problem is reported.
    connect(&instruments_, &InstrumentService::portUnusable, this, [this](const QString& name, PortProblem problem) {
        log_.logMessage(portProblemText(name, problem, log_.language()));
    });
}

void MainStatusBar::fillDeviceList(const DeviceListView& view)
{
    // The view brings the texts, the index to select and the count text ready-made, so this slot
    // only copies them in.
    deviceList_->replaceItems(view.texts, view.index);
    deviceCount_->setText(view.countText);
}

void MainStatusBar::onDropDown()
{
    // x is the middle of the device list, counted from the window's left edge. For example, with
    // the window at x 100 the pointer returns to 100 + 700 + 80 = 880; y is wherever the pointer
    // was when the list opened.
    pointerY_ = QCursor::pos().y();
    pointerX_ = kLogPanelWidth + window_.x() + kDevicePanelWidth / 2;
}

void MainStatusBar::onDeviceChosen()
{
    // Moving the focus to the inert label takes the keyboard away from the list. The pointer then
    // goes back to the saved spot before the choice is applied.
    focusRest_->setFocus();
    QCursor::setPos(pointerX_, pointerY_);
    selectListedDevice();
}

void MainStatusBar::selectListedDevice()
{
    // chooseDevice receives the folders by non-const reference, and the optional line it returns
    // is logged only when present.
    if (const auto line =
            chooseDevice(instruments_.deviceList(), deviceList_->currentIndex(), folders_, documentsFolder_))
        log_.logDeviceMessage(line->text, line->instrument);
}

} // namespace ultrik2
