/*
 * Builds the modal about box from a painted logo and a grid of labels, refills every text from the
 * shared language state each time it is shown, and turns left-button releases on the logo, the
 * site line and the three mail lines into calls of a replaceable URL opener. The constructor
 * creates the labels through makeLabel and makeLink, lays them out, fills the texts once and
 * subscribes to language changes, which update only the tooltips; the visible lines follow the
 * language on the next showAbout. Clicks arrive through eventFilter, installed on the logo and on
 * each link label, so a label made without makeLink never opens anything.
 */
#include "ui/AboutBox.h"

#include "ui/ObjectNames.h"
#include "ui/WindowPlacement.h"

#include "core/app/AboutContacts.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace ultrik2 {

namespace names = ui::names;

namespace {
// Edge length in pixels of both the logo pixmap and the label holding it, so the pixmap is shown
// unscaled.
constexpr int kLogoSize = 56;
} // namespace

// Every coordinate is a fraction of the edge length, so the picture scales with it; at 56 pixels
// the tile's corner radius is 56 × 0.18 ≈ 10 pixels.
QPixmap drawLogo(int size)
{
    QPixmap pixmap(size, size);
    // The transparent fill keeps the corners outside the rounded tile see-through.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // A rounded tile with a probe sending three wave fronts into a block.
    QLinearGradient tile(0, 0, 0, s);
    tile.setColorAt(0, QColor(QRgb(0x2f6db5)));
    tile.setColorAt(1, QColor(QRgb(0x17375e)));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.18, s * 0.18);
    p.setBrush(QColor(QRgb(0xd9e4f2)));
    p.drawRect(QRectF(s * 0.12, s * 0.70, s * 0.76, s * 0.16));
    p.setBrush(QColor(QRgb(0xf2b234)));
    p.drawRoundedRect(QRectF(s * 0.40, s * 0.14, s * 0.20, s * 0.30), s * 0.04, s * 0.04);
    p.drawRect(QRectF(s * 0.36, s * 0.42, s * 0.28, s * 0.06));
    QPen wave(QColor(QRgb(0xffffff)));
    wave.setWidthF(s * 0.04);
    wave.setCapStyle(Qt::RoundCap);
    p.setPen(wave);
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        const qreal r = s * (0.10 + 0.07 * i);
        // Qt arc angles are in sixteenths of a degree, so each front spans 140 degrees from 200,
        // the lower part of a circle facing the block; radii of 0.10, 0.17 and 0.24 of the edge
        // give about 5.6, 9.5 and 13.4 pixels at 56.
        p.drawArc(QRectF(s * 0.5 - r, s * 0.48 - r, 2 * r, 2 * r), 200 * 16, 140 * 16);
    }
    return pixmap;
}

// The flags leave only a title and a close button on the frame; the opener uses the desktop
// services until setUrlOpener replaces it.
AboutBox::AboutBox(const LanguageState& language, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::CustomizeWindowHint)
    , language_(language)
    , logo_(new QLabel)
    , openUrl_([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
    setObjectName(QString::fromLatin1(names::aboutWindow));
    setModal(true);
    setFixedSize(kClientWidth, kClientHeight);
    // The contact lines have to fit the fixed 314-pixel box.
    QFont compact = font();
    // Scaling the current point size keeps the ratio whatever the platform's default is; child
    // labels inherit this font unless they set their own.
    compact.setPointSizeF(compact.pointSizeF() * 0.85);
    setFont(compact);

    auto* group = new QGroupBox(this);
    group->setObjectName(QString::fromLatin1(names::aboutContacts));
    logo_->setObjectName(QString::fromLatin1(names::aboutLogo));
    logo_->setPixmap(drawLogo(kLogoSize));
    logo_->setFixedSize(kLogoSize, kLogoSize);
    logo_->setCursor(Qt::PointingHandCursor);
    // Filtered so that a left click on the logo opens the site, just like the site line.
    logo_->installEventFilter(this);

    name_ = makeLabel(names::aboutProgramName);
    QFont bold = name_->font();
    bold.setBold(true);
    // The name line is bold and 15% larger than the already reduced dialog font.
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    name_->setFont(bold);
    version_ = makeLabel(names::aboutVersion);
    version_->setWordWrap(true);
    maker_ = makeLabel(names::aboutMaker);
    maker_->setWordWrap(true);
    phoneCaption_ = makeLabel(names::aboutPhoneCaption);
    phone1_ = makeLabel(names::aboutPhone1);
    phone2_ = makeLabel(names::aboutPhone2);
    siteCaption_ = makeLabel(names::aboutSiteCaption);
    siteLink_ = makeLink(names::aboutSiteLink);
    generalCaption_ = makeLabel(names::aboutGeneralMailCaption);
    mailLinks_[0] = makeLink(names::aboutGeneralMailLink);
    supportCaption_ = makeLabel(names::aboutSupportMailCaption);
    mailLinks_[1] = makeLink(names::aboutSupportMailLink);
    serviceCaption_ = makeLabel(names::aboutServiceMailCaption);
    mailLinks_[2] = makeLink(names::aboutServiceMailLink);

    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(8, 8, 6, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    // The logo spans rows 0 to 2 of column 0 beside the name, version and maker; row 3 stays empty
    // as a gap of at least 6 pixels.
    grid->addWidget(logo_, 0, 0, 3, 1, Qt::AlignTop | Qt::AlignLeft);
    grid->addWidget(name_, 0, 1);
    grid->addWidget(version_, 1, 1);
    grid->addWidget(maker_, 2, 1);
    grid->setRowMinimumHeight(3, 6);
    auto addRow = [grid](int row, QLabel* caption, QLabel* value) {
        grid->addWidget(caption, row, 0);
        grid->addWidget(value, row, 1);
    };
    addRow(4, phoneCaption_, phone1_);
    // The second phone line sits under the first in the value column, with no caption of its own.
    grid->addWidget(phone2_, 5, 1);
    addRow(6, siteCaption_, siteLink_);
    addRow(7, generalCaption_, mailLinks_[0]);
    addRow(8, supportCaption_, mailLinks_[1]);
    addRow(9, serviceCaption_, mailLinks_[2]);
    grid->setColumnStretch(1, 1);
    // Stretching the empty row 10 keeps all rows packed at the top; column 1 takes any spare
    // width.
    grid->setRowStretch(10, 1);

    closeButton_ = new QPushButton(this);
    closeButton_->setObjectName(QString::fromLatin1(names::aboutCloseButton));
    closeButton_->setFixedSize(100, 25);
    connect(closeButton_, &QPushButton::clicked, this, &AboutBox::onCloseClicked);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 8);
    layout->setSpacing(6);
    layout->addWidget(group, 1);
    layout->addWidget(closeButton_, 0, Qt::AlignHCenter);

    // Texts and tooltips start in the same language; the connection then keeps only the tooltips
    // in step with later switches.
    fillTexts();
    applyLanguage(language_.language());
    connect(&language_, &LanguageState::languageChanged, this, &AboutBox::applyLanguage);
}

QLabel* AboutBox::makeLabel(const char* name)
{
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QLabel* AboutBox::makeLink(const char* name)
{
    // The link look is only the font and the palette role; clicks reach eventFilter as plain mouse
    // events.
    QLabel* label = makeLabel(name);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    label->setForegroundRole(QPalette::Link);
    label->setCursor(Qt::PointingHandCursor);
    label->installEventFilter(this);
    return label;
}

void AboutBox::applyLanguage(Language language)
{
    logo_->setToolTip(textFor(Text::AboutOpenWebsiteHint, language));
    siteLink_->setToolTip(textFor(Text::AboutOpenWebsiteHint, language));
    mailLinks_[0]->setToolTip(textFor(Text::AboutGeneralMailHint, language));
    mailLinks_[1]->setToolTip(textFor(Text::AboutSupportMailHint, language));
    mailLinks_[2]->setToolTip(textFor(Text::AboutServiceMailHint, language));
}

void AboutBox::fillTexts()
{
    const Language language = language_.language();
    setWindowTitle(textFor(Text::MenuAbout, language));
    name_->setText(textFor(Text::AppTitle, language));
    version_->setText(textFor(Text::AboutVersion, language));
    // The maker, phone and site lines depend on the language, the three mail addresses do not.
    maker_->setText(aboutMakerLine(language));
    phoneCaption_->setText(textFor(Text::AboutPhoneFax, language));
    phone1_->setText(aboutPhoneLine1(language));
    phone2_->setText(aboutPhoneLine2(language));
    siteCaption_->setText(textFor(Text::AboutSite, language));
    siteLink_->setText(aboutSiteAddress(language));
    generalCaption_->setText(textFor(Text::AboutGeneralQuestions, language));
    mailLinks_[0]->setText(aboutGeneralMail());
    supportCaption_->setText(textFor(Text::AboutTechnicalSupport, language));
    mailLinks_[1]->setText(aboutSupportMail());
    serviceCaption_->setText(textFor(Text::AboutService, language));
    mailLinks_[2]->setText(aboutServiceMail());
    closeButton_->setText(textFor(Text::AboutClose, language));
}

void AboutBox::showAbout()
{
    fillTexts();
    // Refreshing first makes a language switched while the box was hidden show in every line, not
    // only in the tooltips.
    centreOnDesktop(this);
    exec();
}

void AboutBox::onSiteLinkClicked()
{
    // The URL is built from the shown text of the site line, so changing that text changes where a
    // click leads.
    openUrl_(siteUrl(siteLink_->text()));
}

void AboutBox::onMailLinkClicked(QLabel* link)
{
    // The mail carries the program title in the current language along with the address.
    openUrl_(mailUrl(link->text(), textFor(Text::AppTitle, language_.language())));
}

void AboutBox::onCloseClicked()
{
    accept();
}

bool AboutBox::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left-button release counts as a click; presses and other buttons go on to the default
    // handling.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == logo_ || watched == siteLink_) {
            onSiteLinkClicked();
            // Returning true consumes the release, so the label handles it no further.
            return true;
        }
        for (QLabel* link : mailLinks_) {
            if (watched == link) {
                onMailLinkClicked(link);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace ultrik2
