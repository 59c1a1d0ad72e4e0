#pragma once
// The about box: program name, version and the maker's contacts; the site and mail lines are links.

#include "core/common/LanguageState.h"
#include "core/common/Texts.h"

#include <QDialog>
#include <QUrl>

#include <array>
#include <functional>

class QLabel;
class QPushButton;

namespace ultrik2 {

class AboutBox : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 314;
    static constexpr int kClientHeight = 265;

    explicit AboutBox(const LanguageState& language, QWidget* parent = nullptr);

    // Fills the texts in the current language, centres the box and shows it modally.
    void showAbout();

    // Replaceable for tests; defaults to the system's handler of web and mail links.
    void setUrlOpener(std::function<bool(const QUrl&)> opener) { openUrl_ = std::move(opener); }

    void onSiteLinkClicked();
    void onMailLinkClicked(QLabel* link);
    void onCloseClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Link hints: they follow a language switch at once.
    void applyLanguage(Language language);
    // Every line in the current language; the mails take the title of that language as subject.
    void fillTexts();
    QLabel* makeLabel(const char* name);
    QLabel* makeLink(const char* name);

    const LanguageState& language_;
    QLabel* logo_;
    QLabel* siteLink_ = nullptr;
    std::array<QLabel*, 3> mailLinks_{};
    QPushButton* closeButton_ = nullptr;
    std::function<bool(const QUrl&)> openUrl_;
    // Lines 1..8 and the phone lines, in object-name order.
    QLabel* name_ = nullptr;
    QLabel* version_ = nullptr;
    QLabel* maker_ = nullptr;
    QLabel* phoneCaption_ = nullptr;
    QLabel* phone1_ = nullptr;
    QLabel* phone2_ = nullptr;
    QLabel* siteCaption_ = nullptr;
    QLabel* generalCaption_ = nullptr;
    QLabel* supportCaption_ = nullptr;
    QLabel* serviceCaption_ = nullptr;
};

// The program's logo, drawn at the given edge length.
QPixmap drawLogo(int size);

} // namespace ultrik2
