#include "ui/GuideWindow.h"

#include "ui/ObjectNames.h"
#include "ui/WindowPlacement.h"

#include "core/app/GuideFiles.h"

#include <QDesktopServices>
#include <QImage>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace ultrik2 {

namespace names = ui::names;

namespace {

// A browser that fits the guide's screenshots into the page width.
class GuideBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int type, const QUrl& name) override
    {
        QVariant resource = QTextBrowser::loadResource(type, name);
        if (type != QTextDocument::ImageResource || resource.typeId() != QMetaType::QByteArray)
            return resource;
        QImage picture = QImage::fromData(resource.toByteArray());
        if (picture.isNull())
            return resource;
        if (picture.width() > GuideWindow::kMaxPictureWidth)
            picture = picture.scaledToWidth(GuideWindow::kMaxPictureWidth, Qt::SmoothTransformation);
        return picture;
    }
};

// Every heading gets the anchor that a link between the guide's sections names it by, as web pages
// name headings ("Where files live" is "#where-files-live"): the Markdown reader names none.
void nameHeadings(QTextDocument& document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 0 || block.text().isEmpty())
            continue;
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        QTextCharFormat anchor;
        anchor.setAnchor(true);
        anchor.setAnchorNames({guideAnchor(block.text())});
        cursor.mergeCharFormat(anchor);
    }
}

} // namespace

QString guideAnchor(const QString& heading)
{
    QString anchor;
    for (const QChar c : heading.toLower()) {
        if (c.isLetterOrNumber() || c == u'-' || c == u'_')
            anchor += c;
        else if (c.isSpace())
            anchor += u'-';
    }
    return anchor;
}

GuideWindow::GuideWindow(const LanguageState& language, QWidget* owner)
    : QDialog(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                         | Qt::WindowCloseButtonHint)
    , language_(language)
    , owner_(owner)
    , browser_(new GuideBrowser(this))
    , folders_(defaultGuideFolders())
{
    setObjectName(QString::fromLatin1(names::guideWindow));
    setModal(false);
    resize(kClientWidth, kClientHeight);
    browser_->setObjectName(QString::fromLatin1(names::guideBrowser));
    // Links between sections stay inside the window; web links go to the system's browser. The
    // browser's own handling would load the guide again for a section link and lose the anchors
    // its headings were given.
    browser_->setOpenLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        const bool here = link.isRelative()
                          || link.adjusted(QUrl::RemoveFragment) == browser_->source().adjusted(QUrl::RemoveFragment);
        if (here && link.hasFragment())
            browser_->scrollToAnchor(link.fragment(QUrl::FullyDecoded));
        else if (!here
                 && (link.scheme() == QLatin1String("https") || link.scheme() == QLatin1String("http")
                     || link.scheme() == QLatin1String("mailto")))
            QDesktopServices::openUrl(link);
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    applyLanguage(language_.language());
    connect(&language_, &LanguageState::languageChanged, this, &GuideWindow::applyLanguage);
}

bool GuideWindow::load(Language language)
{
    const QString file = findGuide(folders_, language);
    if (file.isEmpty())
        return false;
    if (file != shownFile_) {
        // The source's folder is what the pictures' relative paths are resolved against.
        browser_->setSource(QUrl::fromLocalFile(file), QTextDocument::MarkdownResource);
        nameHeadings(*browser_->document());
        // Text that runs into the window's edge is hard to read.
        browser_->document()->setDocumentMargin(kPageMargin);
        shownFile_ = file;
    }
    return true;
}

bool GuideWindow::showGuide()
{
    const Language language = language_.language();
    setWindowTitle(textFor(Text::MenuHelpContents, language));
    if (!load(language))
        return false;
    if (!isVisible()) {
        resize(kClientWidth, kClientHeight);
        centreOverOwner(this, owner_);
        show();
    }
    raise();
    activateWindow();
    return true;
}

void GuideWindow::applyLanguage(Language language)
{
    setWindowTitle(textFor(Text::MenuHelpContents, language));
    // A guide missing in the new language leaves the one shown; the next opening reports it.
    if (isVisible())
        load(language);
}

} // namespace ultrik2
