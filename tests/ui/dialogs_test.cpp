// The message, question, history and about windows.

#include "ui/AboutBox.h"
#include "ui/HistoryWindow.h"
#include "ui/MessageWindow.h"
#include "ui/ObjectNames.h"
#include "ui/QuestionWindow.h"
#include "ui/ThemeCatalog.h"
#include "ui/Themes.h"

#include "UiTestSupport.h"
#include "core/app/MessageLog.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace names = ultrik2::ui::names;

namespace ultrik2 {
namespace {

using test::whenModalOpens;

// Tries every way out except the window's own buttons; the window must still be open.
void tryToDismiss(QWidget* window)
{
    // close() returns false when the window ignores its close event. Neither a close request nor
    // Escape may end the modal loop, so only the window's own buttons can answer it.
    EXPECT_FALSE(window->close());
    QTest::keyClick(window, Qt::Key_Escape);
    // Lets any reaction queued by the key run before visibility is checked, so a close that
    // happens late is still caught.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
}

// The checks run inside the handler while showText's modal loop is open. Clicking OK ends that
// loop, and the flag proves the handler actually ran.
TEST(MessageWindowTest, CentredLayoutAndOnlyTheButtonCloses)
{
    MessageWindow window;
    auto* label = test::child<QLabel>(&window, names::messageText);
    auto* ok = test::child<QPushButton>(&window, names::messageOkButton);
    bool checked = false;
    // Registered before showText, because showText does not return until the window closes. The
    // handler is the only code that runs while the window is on screen.
    whenModalOpens(names::messageWindow, [&](QWidget* modal) {
        ASSERT_EQ(modal, &window);
        EXPECT_EQ(window.size(), QSize(300, 94));
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Message"));
        EXPECT_EQ(label->text(), QStringLiteral("Device is not connected"));
        // Centred horizontally by integer division: a label 201 pixels wide in the 300-pixel
        // window must stand at x = 49.
        EXPECT_EQ(label->x(), (300 - label->width()) / 2);
        // The 90-pixel button is centred: (300 - 90) / 2 = 105.
        EXPECT_EQ(ok->geometry(), QRect(105, 56, 90, 25));
        EXPECT_EQ(ok->text(), QStringLiteral("ОК"));
        tryToDismiss(&window);
        checked = true;
        ok->click();
    });
    window.showText(QStringLiteral("Device is not connected"), Language::English);
    EXPECT_TRUE(checked);
    // The OK click in the handler both returned from showText and hid the window.
    EXPECT_FALSE(window.isVisible());
}

// The longest texts of the text table in a language, longest first.
QStringList longestTexts(Language language, int count)
{
    // Each index from zero up to kTextPairCount is cast to Text, so the whole text table is
    // collected in its own order.
    QStringList all;
    for (std::size_t i = 0; i < kTextPairCount; ++i)
        all << textFor(Text(i), language);
    // A stable sort keeps table order among texts of equal length, so the same texts are picked on
    // every run. mid returns fewer than count when the table is shorter.
    std::stable_sort(all.begin(), all.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return all.mid(0, count);
}

// The label's text, wrapped at the label's width, fits inside the label; the label and the
// buttons lie inside the window, the buttons below the text; the window lies inside the screen.
void expectTextFits(QDialog& window, const QLabel* label, std::initializer_list<const QWidget*> buttons)
{
    // Without word wrap, heightForWidth and the wrapped measurement below would not describe how
    // the label is drawn.
    ASSERT_TRUE(label->wordWrap());
    const QRect area = window.contentsRect();
    EXPECT_TRUE(area.contains(label->geometry()))
        << "label " << label->x() << ',' << label->width() << " in " << area.width();
    // heightForWidth is the height the label needs at its present width, and the label must be at
    // least that tall.
    EXPECT_LE(label->heightForWidth(label->width()), label->height());
    // The 10000-pixel-high rectangle is never the limit, so the result is the full wrapped text as
    // drawn centred. Its width and height are then compared with the label's.
    const QRect text = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 10000),
                                                         Qt::TextWordWrap | Qt::AlignHCenter, label->text());
    EXPECT_LE(text.width(), label->width());
    EXPECT_LE(text.height(), label->height());
    for (const QWidget* button : buttons) {
        EXPECT_TRUE(area.contains(button->geometry())) << button->objectName().toStdString();
        // Every button starts below the last row of the label, so no button covers the text.
        EXPECT_GT(button->y(), label->geometry().bottom()) << button->objectName().toStdString();
    }
    // frameGeometry includes the title bar, so a window grown for long text must fit whole on the
    // available screen.
    EXPECT_TRUE(window.screen()->availableGeometry().contains(window.frameGeometry()));
}

TEST(MessageWindowTest, LongTextsWrapInsideAWindowGrownToHoldThemInEveryTheme)
{
    MessageWindow message;
    QuestionWindow question;
    auto* messageText = test::child<QLabel>(&message, names::messageText);
    auto* ok = test::child<QPushButton>(&message, names::messageOkButton);
    auto* questionText = test::child<QLabel>(&question, names::questionText);
    auto* yes = test::child<QPushButton>(&question, names::questionYes);
    auto* no = test::child<QPushButton>(&question, names::questionNo);
    for (const Language language : {Language::Russian, Language::English}) {
        const QStringList texts = longestTexts(language, 3);
        // The three longest texts of each language are used, and the longest must be over 60
        // characters.
        ASSERT_GT(texts.front().size(), 60); // long enough to need more than the 300-pixel window
        for (int theme = 0; theme < kThemeCount; ++theme) {
            // The theme is applied to the whole application, so each text is laid out and measured
            // under every theme's look.
            applyThemeToApplication(theme);
            for (const QString& text : texts) {
                SCOPED_TRACE(QStringLiteral("theme %1: %2").arg(theme + 1).arg(text).toStdString());
                whenModalOpens(names::messageWindow, [&](QWidget*) {
                    expectTextFits(message, messageText, {ok});
                    // The message window must have grown past its fixed client width to hold these
                    // texts.
                    EXPECT_GT(message.width(), MessageWindow::kClientWidth);
                    ok->click();
                });
                message.showText(text, language);
                // The question window is only checked to fit; its width is not compared with a
                // default.
                whenModalOpens(names::questionWindow, [&](QWidget*) {
                    expectTextFits(question, questionText, {yes, no});
                    no->click();
                });
                question.ask(text, language);
            }
        }
    }
    // Restores the first theme so later tests in the same process start from it.
    applyThemeToApplication(0);
}

TEST(QuestionWindowTest, ButtonsSplitTheWidthAndOnlyAnAnswerCloses)
{
    QuestionWindow window;
    auto* label = test::child<QLabel>(&window, names::questionText);
    auto* answerYes = test::child<QPushButton>(&window, names::questionYes);
    auto* answerNo = test::child<QPushButton>(&window, names::questionNo);
    // Both answers run through the same checks; ask must return true only for Yes.
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        whenModalOpens(names::questionWindow, [&](QWidget*) {
            EXPECT_EQ(window.size(), QSize(300, 97));
            EXPECT_EQ(window.windowTitle(), QStringLiteral("Запрос"));
            EXPECT_EQ(answerYes->text(), QStringLiteral("Да"));
            EXPECT_EQ(answerNo->text(), QStringLiteral("Нет"));
            // Two 90-pixel buttons at 40 and 170 leave three equal 40-pixel gaps in the 300-pixel
            // width: 40, 170 - 130 = 40, and 300 - 260 = 40.
            EXPECT_EQ(answerYes->geometry(), QRect(40, 56, 90, 28));
            EXPECT_EQ(answerNo->geometry(), QRect(170, 56, 90, 28));
            EXPECT_EQ(label->x(), (300 - label->width()) / 2);
            tryToDismiss(&window);
            (yes ? answerYes : answerNo)->click();
        });
        // ask blocks until the handler clicks an answer, then returns that answer.
        EXPECT_EQ(window.ask(QStringLiteral("Сохранить текущие настройки?"), Language::Russian), yes);
    }
}

TEST(HistoryWindowTest, KeepsEveryLineOldestFirst)
{
    MessageLog log;
    LanguageState language;
    // Logged before the window exists, so the window must also show lines logged earlier, not only
    // those logged after it opens.
    log.logMessage(QStringLiteral("first"));
    HistoryWindow window(log, language);
    auto* view = test::child<QPlainTextEdit>(&window, names::historyLog);
    log.logMessage(QStringLiteral("second"));
    // The same text logged twice gives two lines; duplicates are not merged, so there are three
    // lines in all.
    log.logMessage(QStringLiteral("second"));
    const QStringList lines = view->toPlainText().split(u'\n');
    ASSERT_EQ(lines.size(), 3);
    // Each line carries a prefix ahead of ": ", so only the line endings are compared.
    EXPECT_TRUE(lines[0].endsWith(QLatin1String(": first")));
    EXPECT_TRUE(lines[2].endsWith(QLatin1String(": second")));
    EXPECT_TRUE(view->isReadOnly());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("История сообщений"));
    // The title follows a language change made on the LanguageState the window was given.
    language.setLanguage(Language::English);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Message history"));
    EXPECT_EQ(window.size(), QSize(600, 150));
}

TEST(AboutBoxTest, EnglishTextsAndLinksOpenThroughTheSystem)
{
    LanguageState language;
    AboutBox box(language);
    std::vector<QUrl> opened;
    // The opener is replaced, so clicks are recorded instead of handed to the system. Returning
    // true reports success.
    box.setUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    whenModalOpens(names::aboutWindow, [&](QWidget*) {
        EXPECT_EQ(box.size(), QSize(314, 265));
        EXPECT_EQ(box.windowTitle(), QStringLiteral("About..."));
        EXPECT_EQ(test::child<QLabel>(&box, names::aboutProgramName)->text(), QStringLiteral("Ultrik-2.Ruririz"));
        EXPECT_EQ(test::child<QLabel>(&box, names::aboutVersion)->text(),
                  QStringLiteral("Version 1.1.1.0, April/20/2023"));
        EXPECT_EQ(test::child<QLabel>(&box, names::aboutSiteLink)->text(), QStringLiteral("www.velimetrika.example"));
        EXPECT_EQ(test::child<QPushButton>(&box, names::aboutCloseButton)->text(), QStringLiteral("Close     "));
        // Three clicks: site link, logo and support mail link. The logo opens the same address as
        // the site link.
        QTest::mouseClick(test::child<QLabel>(&box, names::aboutSiteLink), Qt::LeftButton);
        QTest::mouseClick(test::child<QLabel>(&box, names::aboutLogo), Qt::LeftButton);
        QTest::mouseClick(test::child<QLabel>(&box, names::aboutSupportMailLink), Qt::LeftButton);
        test::clickChild(&box, names::aboutCloseButton);
    });
    // The language is switched before showAbout, which blocks until the close button is clicked in
    // the handler.
    language.setLanguage(Language::English);
    box.showAbout();
    // Exactly one opening per click, in click order.
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://www.velimetrika.example/")));
    EXPECT_EQ(opened[1], opened[0]);
    EXPECT_EQ(opened[2].toString(), QStringLiteral("mailto:support@velimetrika.example?Subject=Ultrik-2.Ruririz"));
    EXPECT_FALSE(box.isVisible());
}

TEST(AboutBoxTest, RussianTextsAndHints)
{
    LanguageState language;
    AboutBox box(language);
    // A fresh LanguageState shows the Russian texts.
    EXPECT_EQ(test::child<QLabel>(&box, names::aboutVersion)->text(),
              QStringLiteral("Версия 1.1.1.0 от 20 апреля 2023г."));
    EXPECT_EQ(test::child<QLabel>(&box, names::aboutSiteLink)->text(), QStringLiteral("www.velimetrika-ru.example"));
    EXPECT_EQ(test::child<QLabel>(&box, names::aboutSiteLink)->toolTip(), QStringLiteral("Открыть интернет страницу"));
    for (const char* mail : {names::aboutGeneralMailLink, names::aboutSupportMailLink, names::aboutServiceMailLink})
        EXPECT_EQ(test::child<QLabel>(&box, mail)->toolTip(), QStringLiteral("Написать письмо"));
    language.setLanguage(Language::English);
    // Tooltips follow the language switch as well as label texts.
    EXPECT_EQ(test::child<QLabel>(&box, names::aboutLogo)->toolTip(), QStringLiteral("Open website"));
}

} // namespace
} // namespace ultrik2
