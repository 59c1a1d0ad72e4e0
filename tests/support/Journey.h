#pragma once
// Journeys through the running program as a user makes them: the real application object with
// emulated instruments (each in its own process, logging every request it answers), driven only
// through input a user can give: mouse clicks on the device list and its popup, on menu titles
// and items and on buttons, keys and shortcuts, modal windows answered with their buttons. File
// choices are scripted (no live file dialog); message and question windows are the real ones.

#include "device/InstrumentService.h"
#include "ui/AppShell.h"
#include "ui/MainWindow.h"

#include "EmulatorProcess.h"
#include "ScriptedPrompts.h"
#include "UiTestSupport.h"
#include "core/app/MessageLog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <initializer_list>
#include <memory>
#include <vector>

namespace ultrik2::test {

inline constexpr int kJourneyWait = 30000;

// The answers and actions waiting for a window; a journey that ends early (a failed assertion)
// takes them with it, so none of them acts in the next test on what it left behind.
inline std::vector<QPointer<QTimer>>& waitingForWindows()
{
    static std::vector<QPointer<QTimer>> timers;
    return timers;
}

inline QTimer* windowWatch()
{
    auto* timer = new QTimer;
    waitingForWindows().emplace_back(timer);
    return timer;
}

// Opens a drop-down list with a click, as a user does; its popup view, nullptr when it did not open.
inline QAbstractItemView* openWithClick(QComboBox* list)
{
    QTest::mouseClick(list, Qt::LeftButton);
    QAbstractItemView* view = list->view();
    if (!waitUntil([&] { return view->isVisible(); }))
        return nullptr;
    // The list takes no click in the first double-click interval after it opened (the release
    // of the opening click); a user's next click comes later too.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    return view;
}

// Opens the list with a click and clicks its entry `index`.
inline void clickEntry(QComboBox* list, int index)
{
    QAbstractItemView* view = openWithClick(list);
    ASSERT_NE(view, nullptr);
    const QRect item = view->visualRect(view->model()->index(index, 0));
    ASSERT_TRUE(item.isValid());
    QTest::mouseMove(view->viewport(), item.center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
    ASSERT_TRUE(waitUntil([&] { return !view->isVisible(); }));
}

// Opens the list with a click, moves `steps` entries down (up when negative) with the arrow keys
// and takes the entry with Enter; or, with `cancel`, leaves the list with Escape.
inline void keyThroughList(QComboBox* list, int steps, bool cancel = false)
{
    QAbstractItemView* view = openWithClick(list);
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < std::abs(steps); ++i)
        QTest::keyClick(view, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
    QTest::keyClick(view, cancel ? Qt::Key_Escape : Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !view->isVisible(); }));
}

// An emulated ULTRIK-2.2 whose every request is logged to a file of its own.
class JourneyInstrument {
public:
    JourneyInstrument(const QString& folder, int serial, const QStringList& more = {})
        : serial_(serial)
        , logFile_(QStringLiteral("%1/emulator-%2.log").arg(folder).arg(serial))
        , process_(QStringList{QStringLiteral("--serial"), QString::number(serial), QStringLiteral("--log")} + more,
                   logFile_)
    {
    }

    bool started() const { return process_.started(); }
    const QString& port() const { return process_.port(); }
    int serial() const { return serial_; }

    // How many requests the instrument answered as `what` ("identify", "clock", "materials
    // read", "materials write", "archive information", "archive piece", "screen piece"...).
    int answered(const QString& what) const
    {
        QFile log(logFile_);
        if (!log.open(QIODevice::ReadOnly))
            return 0;
        const QRegularExpression line(
            QStringLiteral("request seq=\\d+ cmd=\\d+: %1$").arg(QRegularExpression::escape(what)));
        int count = 0;
        for (const QByteArray& l : log.readAll().split('\n'))
            count += line.match(QString::fromLatin1(l)).hasMatch();
        return count;
    }

    // The cable is pulled: the instrument's port goes away at once.
    void unplug() { process_.stop(); }

private:
    int serial_;
    QString logFile_;
    EmulatorProcess process_;
};

class Journey {
public:
    Journey() = default;

    // Starts the program with `instruments` attached and waits until the device list shows them all.
    void start(const std::vector<JourneyInstrument*>& instruments)
    {
        QStringList ports;
        for (JourneyInstrument* i : instruments) {
            ASSERT_TRUE(i->started());
            ports << i->port();
        }
        qputenv(kExtraPortsVariable, ports.join(extraPortsSeparator()).toLocal8Bit());
        AppShell::Options options;
        options.prompts = [this](Prompts& windows) {
            auto scripted = std::make_unique<ScriptedPrompts>(&windows);
            prompts_ = scripted.get();
            return scripted;
        };
        shell_ = std::make_unique<AppShell>(folder_.path() + QStringLiteral("/"), std::move(options));
        shell_->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main()));
        main().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main()));
        // The not-connected entry also counts one: wait for the instruments themselves.
        const auto listed = [&] { return shell_->instruments().deviceList().countText().toInt(); };
        ASSERT_TRUE(waitUntil(
            [&] { return listed() == int(instruments.size()) && deviceList()->count() == int(instruments.size()); },
            kJourneyWait))
            << "the device list shows " << listed() << " instruments";
    }

    ~Journey()
    {
        for (QPointer<QTimer>& timer : waitingForWindows())
            delete timer.data();
        waitingForWindows().clear();
        // Whatever a failed step left open must not block the next test.
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    }

    AppShell& shell() { return *shell_; }
    MainWindow& main() { return shell_->mainWindow(); }
    ScriptedPrompts& prompts() { return *prompts_; }
    QString folder() const { return folder_.path(); }
    QComboBox* deviceList() { return child<QComboBox>(&main(), ui::names::deviceList); }

    // --- What the user does ---------------------------------------------------------------------

    // The device list's entry `index`, clicked; or reached with the arrow keys (see keyThroughList).
    void clickDeviceEntry(int index) { clickEntry(deviceList(), index); }
    void keyThroughDeviceList(int steps, bool cancel = false) { keyThroughList(deviceList(), steps, cancel); }

    // Clicks the menu title `path[0]` on the menu bar, then through the submenus, then the item:
    // names of QMenu objects, the last one a QAction's. An item that opens a modal window returns
    // once that window closed.
    void chooseMenu(std::initializer_list<const char*> path)
    {
        ASSERT_GE(path.size(), 2u);
        const char* const* name = path.begin();
        QMenu* menu = child<QMenu>(&main(), *name);
        ASSERT_NE(menu, nullptr);
        QMenuBar* bar = main().menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); })) << *name;
        for (++name; name + 1 != path.end(); ++name) {
            QMenu* sub = child<QMenu>(&main(), *name);
            ASSERT_NE(sub, nullptr);
            const QPoint at = menu->actionGeometry(sub->menuAction()).center();
            QTest::mouseMove(menu, at);
            QTest::mouseClick(menu, Qt::LeftButton, {}, at);
            ASSERT_TRUE(waitUntil([&] { return sub->isVisible(); })) << *name;
            menu = sub;
        }
        QAction* item = child<QAction>(&main(), *name);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(menu->actions().contains(item)) << *name << " is not in its menu";
        ASSERT_TRUE(item->isVisible() && item->isEnabled()) << *name << " cannot be chosen";
        const QPoint at = menu->actionGeometry(item).center();
        QTest::mouseMove(menu, at);
        // A window that no step answers would hold the click until the test is killed: it fails
        // and is closed instead, named, well before that.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&guard, item = std::string(*name)] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "nothing answered " << modal->objectName().toStdString() << " opened by " << item;
                // Some windows close only by their own button: a dialog is ended directly.
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->done(QDialog::Rejected);
                else
                    modal->close();
                guard.start(1000); // a window under it may be waiting too
            }
        });
        guard.start(2 * kJourneyWait);
        QTest::mouseClick(menu, Qt::LeftButton, {}, at);
    }

    // A key (with modifiers) pressed where the keyboard focus is. Once modal windows closed, the
    // offscreen platform leaves the main window inactive (or a closed window active): it is
    // activated first, as the user's click on it would.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        if (QApplication::activeWindow() != &main() && !QApplication::activeModalWidget()) {
            main().activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&main()));
        }
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        QTest::keyClick(target, key, modifiers);
    }

    // --- What the program shows -----------------------------------------------------------------

    // How many log lines end in `text`.
    int logged(const QString& text) const
    {
        const QStringList& lines = shell_->log().history();
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&](const QString& l) { return l.endsWith(QStringLiteral(": ") + text); }));
    }

private:
    QTemporaryDir folder_;
    ScriptedPrompts* prompts_ = nullptr;
    std::unique_ptr<AppShell> shell_;
};

// The active modal window when it is shown and named `name`.
inline QWidget* modalInFront(const QString& name)
{
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal->isVisible() && modal->objectName() == name ? modal : nullptr;
}

// Looks every 10 ms for the window `find` gives and hands it to `act`; fails with `missing` when
// none came within `ms`.
inline void whenFound(std::function<QWidget*()> find, std::function<void(QWidget*)> act, std::string missing, int ms)
{
    QTimer* timer = windowWatch();
    auto deadline = std::make_shared<QDeadlineTimer>(ms);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* found = find();
        if (!found) {
            if (deadline->hasExpired()) {
                timer->stop();
                timer->deleteLater();
                ADD_FAILURE() << missing;
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        act(found);
    });
    timer->start();
}

// Answers the modal window `form` with its button `button` when it becomes the active modal
// window, over any modal window already open (a message over the materials editor); the text it
// shows, when it is a message or a question, goes to `text`. Fails when it did not open within `ms`.
inline void answerWhenShown(const char* form, const char* button, QString* text = nullptr, int ms = kJourneyWait)
{
    const QString name = QString::fromLatin1(form);
    whenFound([name] { return modalInFront(name); },
              [button, text](QWidget* modal) {
                  if (text)
                      *text = shownText(modal);
                  QTest::mouseClick(child<QAbstractButton>(modal, button), Qt::LeftButton);
              },
              "the window " + std::string(form) + " did not open", ms);
}

// The next message window is closed with its OK button; its text goes to `text`.
inline void answerMessage(QString* text = nullptr, int ms = kJourneyWait)
{
    answerWhenShown(ui::names::messageWindow, ui::names::messageOkButton, text, ms);
}

// Hands the modal window `form`, opened by the caller's next step, to `act` once it is the one in
// front and its own loop is the innermost: a message it opened at once is answered first (by an
// answerWhenShown set up before), and `act` never runs inside that message's loop, which could
// not end before `act` did. Whatever modal window `act` left open is closed after it. Fails when
// `form` was not in front within `ms`.
inline void whenInFront(const char* form, std::function<void(QWidget*)> act, int ms = kJourneyWait)
{
    const QString name = QString::fromLatin1(form);
    const int formLoop = QThread::currentThread()->loopLevel() + 1;
    whenFound(
        [name, formLoop]() -> QWidget* {
            return QThread::currentThread()->loopLevel() == formLoop ? modalInFront(name) : nullptr;
        },
        [act](QWidget* shown) {
            QPointer<QWidget> window(shown);
            act(shown);
            while (QWidget* modal = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "left open: " << modal->objectName().toStdString();
                modal->close();
                if (modal == window)
                    break;
            }
        },
        "the window " + std::string(form) + " did not come to the front", ms);
}

} // namespace ultrik2::test
