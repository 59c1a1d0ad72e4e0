#pragma once
// The user guide in a window of its own: the Markdown guide of the current language with its
// pictures, opened from Help > User guide or F1, beside the main window and not modal.

#include "core/common/LanguageState.h"
#include "core/common/Texts.h"

#include <QDialog>
#include <QStringList>

class QTextBrowser;

namespace ultrik2 {

// The anchor a link names a heading of the guide by: lower case, spaces as hyphens, no punctuation.
QString guideAnchor(const QString& heading);

class GuideWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 900;
    static constexpr int kClientHeight = 680;
    // Pictures wider than this are shown scaled down, so that a page needs no sideways scrolling.
    static constexpr int kMaxPictureWidth = 820;
    static constexpr int kPageMargin = 14;

    GuideWindow(const LanguageState& language, QWidget* owner);

    // Where the guide is looked for, first folder first; defaults to defaultGuideFolders().
    void setSearchFolders(const QStringList& folders) { folders_ = folders; }

    // Loads the guide of the current language and shows the window centred over its owner, or
    // brings it to the front when already open. False, and nothing shown, when it is not found.
    bool showGuide();

    // The file shown; empty before the first showing.
    const QString& shownFile() const { return shownFile_; }
    QTextBrowser* browser() const { return browser_; }

private:
    // The caption and, while a guide is shown, the guide itself in `language`.
    void applyLanguage(Language language);
    bool load(Language language);

    const LanguageState& language_;
    QWidget* owner_;
    QTextBrowser* browser_;
    QStringList folders_;
    QString shownFile_;
};

} // namespace ultrik2
