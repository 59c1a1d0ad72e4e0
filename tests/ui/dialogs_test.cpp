// The message, question, history and about windows.

#include "UiTestSupport.h"

#include "ui/AboutBox.h"
#include "ui/HistoryWindow.h"
#include "core/session/MessageLog.h"
#include "ui/MessageWindow.h"
#include "ui/QuestionWindow.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace ultrik2 {
namespace {

using test::whenModalOpens;

// Tries every way out except the window's own buttons; the window must still be open.
void tryToDismiss(QWidget* window)
{
    EXPECT_FALSE(window->close());
    QTest::keyClick(window, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
}

TEST(MessageWindowTest, CentredLayoutAndOnlyTheButtonCloses)
{
    MessageWindow window;
    bool checked = false;
    whenModalOpens("TForm5", [&](QWidget* modal) {
        ASSERT_EQ(modal, &window);
        EXPECT_EQ(window.size(), QSize(300, 94));
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Message"));
        EXPECT_EQ(window.label()->text(), QStringLiteral("Device is not connected"));
        EXPECT_EQ(window.label()->x(), (300 - window.label()->width()) / 2);
        EXPECT_EQ(window.button()->geometry(), QRect(105, 56, 90, 25));
        EXPECT_EQ(window.button()->text(), QStringLiteral("ОК"));
        tryToDismiss(&window);
        checked = true;
        window.button()->click();
    });
    window.showText(QStringLiteral("Device is not connected"), Language::English);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(window.isVisible());
}

TEST(MessageWindowTest, LongTextOverflowsBothEdgesAlike)
{
    MessageWindow window;
    const QString text(200, u'Ж');
    whenModalOpens("TForm5", [&](QWidget*) {
        const QLabel* label = window.label();
        EXPECT_LT(label->x(), 0);
        EXPECT_LE(std::abs(label->x() + label->width() - 300 + label->x()), 1);
        window.button()->click();
    });
    window.showText(text, Language::Russian);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Сообщение"));
}

TEST(QuestionWindowTest, ButtonsSplitTheWidthAndOnlyAnAnswerCloses)
{
    QuestionWindow window;
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        whenModalOpens("TForm7", [&](QWidget*) {
            EXPECT_EQ(window.size(), QSize(300, 97));
            EXPECT_EQ(window.windowTitle(), QStringLiteral("Запрос"));
            EXPECT_EQ(window.yesButton()->text(), QStringLiteral("Да"));
            EXPECT_EQ(window.noButton()->text(), QStringLiteral("Нет"));
            EXPECT_EQ(window.yesButton()->geometry(), QRect(40, 56, 90, 28));
            EXPECT_EQ(window.noButton()->geometry(), QRect(170, 56, 90, 28));
            EXPECT_EQ(window.label()->x(), (300 - window.label()->width()) / 2);
            tryToDismiss(&window);
            (yes ? window.yesButton() : window.noButton())->click();
        });
        EXPECT_EQ(window.ask(QStringLiteral("Сохранить текущие настройки?"), Language::Russian), yes);
    }
}

TEST(HistoryWindowTest, KeepsEveryLineOldestFirst)
{
    MessageLog log;
    log.logMessage(QStringLiteral("first"));
    HistoryWindow window(log);
    log.logMessage(QStringLiteral("second"));
    log.logMessage(QStringLiteral("second"));
    const QStringList lines = window.memo()->toPlainText().split(u'\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(QLatin1String(": first")));
    EXPECT_TRUE(lines[2].endsWith(QLatin1String(": second")));
    EXPECT_TRUE(window.memo()->isReadOnly());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("История сообщений"));
    window.applyLanguage(Language::English);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Message history"));
    EXPECT_EQ(window.size(), QSize(600, 150));
}

TEST(AboutBoxTest, EnglishTextsAndLinksOpenThroughTheSystem)
{
    AboutBox box;
    std::vector<QUrl> opened;
    box.setUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    whenModalOpens("TForm8", [&](QWidget*) {
        EXPECT_EQ(box.size(), QSize(314, 265));
        EXPECT_EQ(box.windowTitle(), QStringLiteral("About..."));
        EXPECT_EQ(test::child<QLabel>(&box, "sLabel1")->text(), QStringLiteral("Ultrik-2.Ruririz"));
        EXPECT_EQ(test::child<QLabel>(&box, "sLabel2")->text(), QStringLiteral("Version 1.1.1.0, April/20/2023"));
        EXPECT_EQ(test::child<QLabel>(&box, "sLabel8")->text(), QStringLiteral("www.velimetrika.example"));
        EXPECT_EQ(test::child<QPushButton>(&box, "sBitBtn1")->text(), QStringLiteral("Close     "));
        QTest::mouseClick(test::child<QLabel>(&box, "sLabel8"), Qt::LeftButton);
        QTest::mouseClick(test::child<QLabel>(&box, "sImage1"), Qt::LeftButton);
        QTest::mouseClick(test::child<QLabel>(&box, "sLabel12"), Qt::LeftButton);
        test::clickChild(&box, "sBitBtn1");
    });
    box.showAbout(Language::English);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://www.velimetrika.example/")));
    EXPECT_EQ(opened[1], opened[0]);
    EXPECT_EQ(opened[2].toString(), QStringLiteral("mailto:support@velimetrika.example?Subject=Ultrik-2.Ruririz"));
    EXPECT_FALSE(box.isVisible());
}

TEST(AboutBoxTest, RussianTextsAndHints)
{
    AboutBox box;
    box.fillTexts(Language::Russian);
    box.applyLanguage(Language::Russian);
    EXPECT_EQ(test::child<QLabel>(&box, "sLabel2")->text(), QStringLiteral("Версия 1.1.1.0 от 20 апреля 2023г."));
    EXPECT_EQ(test::child<QLabel>(&box, "sLabel8")->text(), QStringLiteral("www.velimetrika-ru.example"));
    EXPECT_EQ(test::child<QLabel>(&box, "sLabel8")->toolTip(), QStringLiteral("Открыть интернет страницу"));
    for (const char* mail : {"sLabel10", "sLabel12", "sLabel14"})
        EXPECT_EQ(test::child<QLabel>(&box, mail)->toolTip(), QStringLiteral("Написать письмо"));
    box.applyLanguage(Language::English);
    EXPECT_EQ(test::child<QLabel>(&box, "sImage1")->toolTip(), QStringLiteral("Open website"));
}

} // namespace
} // namespace ultrik2
