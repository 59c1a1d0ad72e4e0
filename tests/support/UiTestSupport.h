#pragma once
// Widget tests: one QApplication for the whole test program (gtest_main runs the tests), helpers
// that answer modal windows and wait for conditions while the event loop runs.
//
// The offscreen screen is 1920 x 1080 unless the test program defines ULTRIK2_TEST_SCREEN_SIZE
// (width, height) before including this file, as a test of a small screen does.

#include "ui/ObjectNames.h"

#include "Wait.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

#ifndef ULTRIK2_TEST_SCREEN_SIZE
#define ULTRIK2_TEST_SCREEN_SIZE 1920, 1080
#endif

namespace ultrik2::test {

class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const QSize screen(ULTRIK2_TEST_SCREEN_SIZE);
        screenConfig_ = QDir::temp().filePath(
            QStringLiteral("ultrik2-ui-test-screen-%1.json").arg(QCoreApplication::applicationPid()));
        QFile config(screenConfig_);
        if (config.open(QIODevice::WriteOnly)) {
            config.write(QStringLiteral(R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": %1, "height": %2,)"
                                        R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                             .arg(screen.width())
                             .arg(screen.height())
                             .toUtf8());
            config.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screenConfig_));
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        static int argc = 1;
        static char name[] = "ultrik2-ui-test";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override
    {
        delete app_;
        app_ = nullptr;
        QFile::remove(screenConfig_);
    }

private:
    QApplication* app_ = nullptr;
    QString screenConfig_;
};

inline ::testing::Environment* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

// The modal window `name` that opens next is handed to `act` (which should close it) while the
// caller's own call blocks in its modal loop. Polls, so it also catches a window opened a little
// later. Any other modal window, or none within `ms`, fails the test; whatever modal window is
// still open after `act` (an assertion returned early, a wrong window) is closed, so the caller's
// modal loop always ends.
inline void whenModalOpens(const char* name, std::function<void(QWidget*)> act, int ms = 30000)
{
    auto* timer = new QTimer;
    auto deadline = std::make_shared<QDeadlineTimer>(ms);
    const QString expected = QString::fromLatin1(name);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, deadline, expected, act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            if (deadline->hasExpired()) {
                timer->stop();
                timer->deleteLater();
                ADD_FAILURE() << "the modal window " << expected.toStdString() << " did not open";
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        QPointer<QWidget> window(modal);
        if (modal->objectName() == expected)
            act(modal);
        else
            ADD_FAILURE() << "expected the modal window " << expected.toStdString() << ", got "
                          << modal->objectName().toStdString() << " (" << modal->metaObject()->className() << ")";
        if (window && window->isVisible()) {
            if (auto* dialog = qobject_cast<QDialog*>(window.data()))
                dialog->reject();
            else
                window->close();
        }
    });
    timer->start();
}

template <typename T>
T* child(QObject* parent, const char* name)
{
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Types `text` into `widget`, one key event per character carrying the character (QTest's key
// clicks know no key codes for Cyrillic letters).
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

inline void clickChild(QWidget* window, const char* name)
{
    if (auto* button = child<QAbstractButton>(window, name))
        button->click();
}

// The text a message or question window shows.
inline QString shownText(QWidget* window)
{
    for (const char* name : {ui::names::messageText, ui::names::questionText})
        if (auto* label = window->findChild<QLabel*>(QString::fromLatin1(name)))
            return label->text();
    ADD_FAILURE() << window->objectName().toStdString() << " shows no text";
    return {};
}

} // namespace ultrik2::test
