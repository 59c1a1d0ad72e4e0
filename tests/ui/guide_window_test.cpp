// The user guide window: F1, the Help menu item and the tool bar button open the guide of the
// current language with its pictures, it follows the language switch, Escape closes it, and a
// missing guide is reported instead of an empty window.

#include "device/InstrumentService.h"
#include "ui/AccessLetters.h"
#include "ui/AppShell.h"
#include "ui/GuideWindow.h"
#include "ui/MainWindow.h"
#include "ui/ObjectNames.h"

#include "UiTestSupport.h"
#include "core/app/GuideFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QToolBar>
#include <QToolButton>

#include <map>
#include <tuple>

namespace names = ultrik2::ui::names;

namespace ultrik2 {
namespace {

using test::child;
using test::waitUntil;
using test::whenModalOpens;

// The guides in the source tree's docs folder are the expected content for every check here.
const QString kSourceDocs = QStringLiteral(ULTRIK2_SOURCE_DIR "/docs");

// The text of the guide's first heading, read from the file itself.
QString firstHeading(Language language)
{
    QFile file(QDir(kSourceDocs).filePath(guideFileName(language)));
    // An empty result makes the assertions in SetUp fail when a guide is absent or unreadable.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QString line = QString::fromUtf8(file.readLine()).trimmed();
    // Only a level-one "# " heading on the very first line counts: "# Title" gives "Title",
    // anything else gives an empty string.
    return line.startsWith(QLatin1String("# ")) ? line.mid(2) : QString();
}

// The names of every picture the document places.
QStringList pictureNames(const QTextDocument* document)
{
    // Every fragment of every block is visited, and a fragment whose character format is an image
    // contributes that image's resource name.
    QStringList names;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (const QTextFragment fragment = it.fragment(); fragment.charFormat().isImageFormat())
                names << fragment.charFormat().toImageFormat().name();
    return names;
}

// A document resource may be held as an image, a pixmap or raw bytes. Each is converted to an
// image; bytes that do not decode give a null image.
QImage asImage(const QVariant& resource)
{
    if (resource.typeId() == QMetaType::QImage)
        return resource.value<QImage>();
    if (resource.typeId() == QMetaType::QPixmap)
        return resource.value<QPixmap>().toImage();
    return QImage::fromData(resource.toByteArray());
}

class GuideWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv(kExtraPortsVariable, QByteArray());
        // Fail early when either source guide is missing or lacks its heading, since
        // expectGuideShown compares against that heading.
        ASSERT_FALSE(firstHeading(Language::Russian).isEmpty());
        ASSERT_FALSE(firstHeading(Language::English).isEmpty());
        // The shell is given the temporary folder, with a trailing slash, as its path.
        shell = std::make_unique<AppShell>(docs.path() + QStringLiteral("/"));
        shell->start();
        // The main window must be active before the guide window is looked up among its children.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main()));
        guide = child<GuideWindow>(&main(), names::guideWindow);
        ASSERT_NE(guide, nullptr);
        // An installed copy elsewhere on this machine must not stand in for the guide under test.
        guide->setSearchFolders({kSourceDocs});
    }

    MainWindow& main() { return shell->mainWindow(); }
    QTextBrowser* browser() { return child<QTextBrowser>(guide, names::guideBrowser); }

    // Waits up to 5000 ms for the guide to appear. It then checks that the file came from the
    // source docs folder (the search folders were narrowed in SetUp), that the title is the Help
    // contents text, and that the rendered text begins with the heading without its "# ".
    void expectGuideShown(Language language)
    {
        ASSERT_TRUE(waitUntil([&] { return guide->isVisible(); }, 5000));
        EXPECT_EQ(guide->shownFile().toStdString(), QDir(kSourceDocs).filePath(guideFileName(language)).toStdString());
        EXPECT_EQ(guide->windowTitle().toStdString(), textFor(Text::MenuHelpContents, language).toStdString());
        EXPECT_TRUE(browser()->toPlainText().startsWith(firstHeading(language)))
            << browser()->toPlainText().left(80).toStdString();
    }

    // Declared before shell, so the folder is destroyed after the shell, because members are
    // destroyed in reverse order.
    QTemporaryDir docs;
    std::unique_ptr<AppShell> shell;
    GuideWindow* guide = nullptr;
};

TEST_F(GuideWindowTest, F1TheMenuItemAndTheToolButtonOpenTheRussianGuideAndEscapeClosesIt)
{
    QAction* item = child<QAction>(&main(), names::userGuide);
    EXPECT_TRUE(item->isVisible());
    EXPECT_EQ(withoutAccessLetter(item->text()), QStringLiteral("Руководство пользователя"));
    auto* button = child<QToolButton>(child<QToolBar>(&main(), names::mainToolBar), names::userGuideButton);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->toolTip(), QStringLiteral("Руководство пользователя"));

    // All three ways of opening are run in turn, each with the same checks.
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"F1", [&] { QTest::keyClick(&main(), Qt::Key_F1); }},
        {"menu item", [&] { item->trigger(); }},
        {"tool button", [&] { QTest::mouseClick(button, Qt::LeftButton); }},
    };
    for (const auto& [way, open] : ways) {
        SCOPED_TRACE(way);
        // Reactivated each round, because the guide shown in the previous round held the focus.
        main().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main()));
        open();
        expectGuideShown(Language::Russian);
        // Beside the main window, not in front of every other window of the program.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // Horizontally centred on the main window within 2 pixels.
        EXPECT_LE(std::abs(guide->frameGeometry().center().x() - main().frameGeometry().center().x()), 2);
        EXPECT_TRUE(guide->screen()->availableGeometry().contains(guide->frameGeometry()));

        // Focus must be inside the guide, so Escape is delivered to the guide rather than to the
        // main window.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(guide->isAncestorOf(focus));
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return !guide->isVisible(); }, 5000));
    }
}

// Each guide shows its own language's pictures: none marked with the other language, and none
// shown without its mark where the screenshots have one in the guide's language.
TEST_F(GuideWindowTest, EveryPictureOfTheGuideIsFoundFitsThePageAndSpeaksItsLanguage)
{
    const QDir shots(kSourceDocs + QStringLiteral("/screenshots"));
    for (const auto& [language, item, own, other] :
         {std::tuple{Language::Russian, names::languageRussian, "ru", "en"},
          std::tuple{Language::English, names::languageEnglish, "en", "ru"}}) {
        SCOPED_TRACE(own);
        // The language action is triggered before F1, so the guide opens in that language.
        child<QAction>(&main(), item)->trigger();
        main().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main()));
        QTest::keyClick(&main(), Qt::Key_F1);
        expectGuideShown(language);
        const QStringList names = pictureNames(browser()->document());
        ASSERT_FALSE(names.isEmpty());
        // For English as the other language, this matches "_en_" or "_en.", for example in
        // "menu_en." built below.
        const QRegularExpression otherMark(QStringLiteral("_%1[_.]").arg(QLatin1String(other)));
        for (const QString& name : names) {
            const QImage picture = asImage(browser()->document()->resource(QTextDocument::ImageResource, QUrl(name)));
            EXPECT_FALSE(picture.isNull()) << name.toStdString();
            EXPECT_LE(picture.width(), GuideWindow::kMaxPictureWidth) << name.toStdString();
            // completeBaseName drops only the last suffix. The "." added next lets a mark at the
            // very end of the name match.
            const QString file = QFileInfo(name).completeBaseName();
            EXPECT_FALSE(otherMark.match(file + QStringLiteral(".")).hasMatch()) << name.toStdString();
            // A picture shown under a name with no mark fails if a marked file exists: showing
            // "menu" while "menu_ru.png" exists fails the Russian guide.
            EXPECT_FALSE(shots.exists(file + QStringLiteral("_%1.png").arg(QLatin1String(own)))) << name.toStdString();
        }
        // Closed so the next language opens it afresh with F1.
        guide->close();
    }
}

// A link to another section of the guide names a heading that is there, and a click on it brings
// that heading to the top of the page.
TEST_F(GuideWindowTest, LinksBetweenSectionsLeadToTheirHeadings)
{
    for (const auto& [language, item] :
         {std::pair{Language::Russian, names::languageRussian}, std::pair{Language::English, names::languageEnglish}}) {
        SCOPED_TRACE(item);
        child<QAction>(&main(), item)->trigger();
        main().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main()));
        QTest::keyClick(&main(), Qt::Key_F1);
        expectGuideShown(language);
        QTextDocument* document = browser()->document();
        std::map<QString, QTextBlock> headings;
        // Headings are keyed by the anchor guideAnchor makes from their text. emplace keeps the
        // first heading when two share an anchor.
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            if (block.blockFormat().headingLevel() > 0)
                headings.emplace(guideAnchor(block.text()), block);
        std::vector<std::pair<int, QString>> links; // position in the document, anchor
        // Only links inside the guide (href starting with '#') are gathered, each with its
        // document position and the anchor without '#'.
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (const QString href = it.fragment().charFormat().anchorHref(); href.startsWith(u'#'))
                    links.emplace_back(it.fragment().position(), href.mid(1));
        ASSERT_FALSE(links.empty());
        for (const auto& [at, anchor] : links)
            EXPECT_TRUE(headings.count(anchor)) << anchor.toStdString();

        // The first link clicked where it stands on the page.
        const auto& [at, anchor] = links.front();
        ASSERT_TRUE(headings.count(anchor));
        QTextCursor onLink(document);
        // One past the fragment's start puts the cursor inside the link, not on its left edge.
        onLink.setPosition(at + 1);
        browser()->setTextCursor(onLink);
        // Scrolls the link into view, so the centre of its cursor rectangle is a viewport point
        // that can be clicked.
        browser()->ensureCursorVisible();
        const QPoint point = browser()->cursorRect(onLink).center();
        const QTextBlock heading = headings.at(anchor);
        const auto headingTop = [&] { return browser()->cursorRect(QTextCursor(heading)).top(); };
        // The heading must start below the visible area beforehand, so the scroll caused by the
        // click can be seen.
        ASSERT_GT(headingTop(), browser()->viewport()->height()) << "the heading is on show before the click";
        QTest::mouseClick(browser()->viewport(), Qt::LeftButton, {}, point);
        // After the click, the heading's top must lie in the upper half of the viewport.
        EXPECT_TRUE(waitUntil([&] { return headingTop() >= 0 && headingTop() < browser()->viewport()->height() / 2; }))
            << "the heading stands at " << headingTop();
        guide->close();
    }
}

TEST_F(GuideWindowTest, TheOpenGuideFollowsTheLanguageSwitch)
{
    QTest::keyClick(&main(), Qt::Key_F1);
    expectGuideShown(Language::Russian);

    // Switching language while the guide is open must reload it in English without reopening it.
    child<QAction>(&main(), names::languageEnglish)->trigger();
    expectGuideShown(Language::English);
    EXPECT_FALSE(pictureNames(browser()->document()).isEmpty());

    // Closed in English, it opens again in English; back in Russian, in Russian.
    guide->close();
    main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main()));
    QTest::keyClick(&main(), Qt::Key_F1);
    expectGuideShown(Language::English);
    child<QAction>(&main(), names::languageRussian)->trigger();
    expectGuideShown(Language::Russian);
}

TEST_F(GuideWindowTest, AMissingGuideIsReportedAndNoWindowOpens)
{
    QTemporaryDir empty;
    // Neither folder holds a guide, and the second does not exist at all.
    guide->setSearchFolders({empty.path(), empty.path() + QStringLiteral("/nothing")});
    bool reported = false;
    whenModalOpens(names::messageWindow, [&](QWidget* message) {
        reported = true;
        EXPECT_EQ(child<QLabel>(message, names::messageText)->text(), textFor(Text::GuideNotFound, Language::Russian));
        test::clickChild(message, names::messageOkButton);
    });
    // F1 leads to the report; the handler answers it and records that it came.
    QTest::keyClick(&main(), Qt::Key_F1);
    EXPECT_TRUE(reported);
    EXPECT_FALSE(guide->isVisible());
}

TEST(GuideFiles, TheInstalledGuideComesBeforeTheSourceTreeAndEachLanguageIsLookedUpOnItsOwn)
{
    QTemporaryDir installed;
    QTemporaryDir source;
    const auto put = [](const QTemporaryDir& dir, Language language) {
        QFile file(QDir(dir.path()).filePath(guideFileName(language)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# x\n");
    };
    put(installed, Language::Russian);
    put(source, Language::Russian);
    put(source, Language::English);
    // The first folder does not exist and is passed over. The Russian guide is in both folders,
    // and the earlier folder wins; the English guide is only in the source folder.
    const QStringList folders = {installed.path() + QStringLiteral("/none"), installed.path(), source.path()};
    EXPECT_EQ(findGuide(folders, Language::Russian), QDir(installed.path()).filePath(QStringLiteral("guide.ru.md")));
    EXPECT_EQ(findGuide(folders, Language::English), QDir(source.path()).filePath(QStringLiteral("guide.en.md")));
    // A list with no folder holding the guide gives an empty path.
    EXPECT_TRUE(findGuide({installed.path() + QStringLiteral("/none")}, Language::Russian).isEmpty());

    // A program run from its build folder falls back on the guide of its sources, last.
    const QStringList defaults = defaultGuideFolders();
    ASSERT_FALSE(defaults.isEmpty());
    // The source docs folder is the last fallback among the defaults.
    EXPECT_EQ(QDir::cleanPath(defaults.last()), kSourceDocs);
    EXPECT_FALSE(findGuide(defaults, Language::English).isEmpty());
}

} // namespace
} // namespace ultrik2
