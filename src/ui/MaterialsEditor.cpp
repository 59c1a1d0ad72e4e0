/*
 * The materials dialog: a tool bar of file, device and default-table buttons over five tabs on the
 * left side, one description page and four coefficient grids. attach ties it to a MaterialsEditing
 * session and gives each grid a MaterialsGridModel and a MaterialsCellDelegate for its page. From
 * then on the session's signals drive the buttons, grids and description, and the widgets push
 * edits back to it. showEvent opens the session and reject closes it, and any unfinished cell edit
 * is dropped before either. Until attach, the buttons run no action and showEvent does nothing.
 */
#include "ui/MaterialsEditor.h"

#include "device/InstrumentService.h"
#include "ui/LimitedTextEdit.h"
#include "ui/MaterialsCellDelegate.h"
#include "ui/MaterialsGridModel.h"
#include "ui/ObjectNames.h"

#include "core/instrument/MaterialsEditing.h"

#include <QHeaderView>
#include <QLabel>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace ultrik2 {

namespace names = ui::names;

namespace {

constexpr int kButtonSize = 31;
constexpr int kRowHeight = 18;
constexpr int kNumberWidth = 25;
constexpr int kNameWidth = 180;
constexpr int kCoefficientWidth = 80;
constexpr int kTabLength = 120;
constexpr int kTabThickness = 23;
constexpr int kDescriptionLimit = 2000;

constexpr std::array<Text, 5> kPageTexts = {Text::TabDescription, Text::TabStrength, Text::TabDensity,
                                            Text::TabElasticModulus, Text::TabSoundIndex};

// Fusion with tabs of a fixed size: the rotated captions are 120 x 23 pixels.
class FixedTabStyle : public QProxyStyle {
public:
    FixedTabStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
    }
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        // Every tab gets the same size whatever its caption, so the five captions line up evenly;
        // all other size queries go to Fusion unchanged.
        if (type == CT_TabBarTab)
            return {kTabThickness, kTabLength};
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
};

} // namespace

MaterialsEditor::MaterialsEditor(const LanguageState& language, QWidget* parent)
    : QDialog(parent)
    , language_(language)
{
    setObjectName(QString::fromLatin1(names::materialsWindow));
    // Only the system menu: no help button, no resizing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    // The dialog cannot be resized; the grids hide their scroll bars and rely on this fixed area.
    setFixedSize(kClientWidth, kClientHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 2);
    layout->setSpacing(0);
    buildToolBar();
    buildPages();

    applyLanguage();
    connect(&language_, &LanguageState::languageChanged, this, &MaterialsEditor::applyLanguage);
}

MaterialsEditor::~MaterialsEditor() = default;

void MaterialsEditor::buildToolBar()
{
    auto* bar = new QToolBar(this);
    bar->setObjectName(QString::fromLatin1(names::materialsToolBar));
    bar->setIconSize(QSize(22, 22));
    // NoFocus keeps a click from taking focus, so a cell editor still open is closed by
    // leaveCellEditor rather than by losing focus.
    auto addButton = [&](const char* name, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(style()->standardIcon(icon));
        b->setFixedSize(kButtonSize, kButtonSize);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(b);
        return b;
    };
    readFile_ = addButton(names::materialsOpenFileButton, QStyle::SP_DialogOpenButton);
    saveFile_ = addButton(names::materialsSaveFileButton, QStyle::SP_DialogSaveButton);
    bar->addSeparator();
    readDevice_ = addButton(names::materialsReadDeviceButton, QStyle::SP_ArrowDown);
    writeDevice_ = addButton(names::materialsWriteDeviceButton, QStyle::SP_ArrowUp);
    bar->addSeparator();
    defaults_ = addButton(names::materialsDefaultTableButton, QStyle::SP_BrowserReload);
    // Why the last edit was refused, on the free part of the tool bar.
    refusal_ = new QLabel(bar);
    refusal_->setObjectName(QString::fromLatin1(names::materialsRefusal));
    refusal_->setContentsMargins(16, 0, 8, 0);
    refusal_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QPalette warning = refusal_->palette();
    // The refusal line is drawn in its own warning colour, set through the label's palette so it
    // is kept when the text changes.
    warning.setColor(QPalette::WindowText, QColor(QRgb(0xb00020)));
    refusal_->setPalette(warning);
    bar->addWidget(refusal_);
    bar->setFixedHeight(kButtonSize + 4);
    // layout() is the QVBoxLayout made in the constructor, so this must run after it and before
    // buildPages, which puts the tool bar above the pages.
    static_cast<QVBoxLayout*>(layout())->addWidget(bar);

    // Every button first drops a cell edit that was not ended with Enter.
    auto wire = [this](QToolButton* b, std::function<void(MaterialsEditing&)> action) {
        // leaveCellEditor runs first, so a value typed but not confirmed with Enter never reaches
        // the session before it loads, saves or writes. Focus then returns to the dialog, except
        // on the description page, where it is left alone.
        connect(b, &QToolButton::clicked, this, [this, action = std::move(action)] {
            leaveCellEditor();
            if (session_)
                action(*session_);
            if (pages_->currentIndex() != 0)
                setFocus();
        });
    };
    wire(readFile_, [](MaterialsEditing& s) { s.loadFile(); });
    wire(saveFile_, [](MaterialsEditing& s) { s.saveFile(); });
    wire(readDevice_, [](MaterialsEditing& s) { s.readFromDevice(); });
    wire(writeDevice_, [](MaterialsEditing& s) { s.writeToDevice(); });
    wire(defaults_, [](MaterialsEditing& s) { s.loadDefaults(); });
}

void MaterialsEditor::buildPages()
{
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QString::fromLatin1(names::materialsPages));
    pages_->setTabPosition(QTabWidget::West);
    auto* tabStyle = new FixedTabStyle;
    // setStyle does not take ownership of the style, so parenting it to the tab bar deletes the
    // two together.
    tabStyle->setParent(pages_->tabBar());
    pages_->tabBar()->setStyle(tabStyle);
    // The rotated captions have to fit their 120 pixels.
    QFont tabFont = pages_->tabBar()->font();
    // A 9-point font, for example, becomes 7.65 points.
    tabFont.setPointSizeF(tabFont.pointSizeF() * 0.85);
    pages_->tabBar()->setFont(tabFont);
    pages_->tabBar()->setUsesScrollButtons(false);

    auto* memoPage = new QWidget;
    memoPage->setObjectName(QString::fromLatin1(names::materialsDescriptionPage));
    description_ = new LimitedTextEdit(kDescriptionLimit, memoPage);
    description_->setObjectName(QString::fromLatin1(names::materialsDescription));
    description_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* memoLayout = new QVBoxLayout(memoPage);
    memoLayout->setContentsMargins(4, 4, 4, 4);
    memoLayout->addWidget(description_);
    pages_->addTab(memoPage, QString());
    // Each keystroke in the description goes straight to the session; the reverse path in attach
    // blocks this signal so the text is not sent back.
    connect(description_, &QPlainTextEdit::textChanged, this, [this] {
        if (session_)
            session_->setDescription(description_->toPlainText());
    });

    // Grid k sits on tab k + 1, and models_[k] serves grids_[k]; the page-change handler and
    // leaveCellEditor both rely on this offset of one.
    for (int k = 0; k < kGridCount; ++k) {
        auto* page = new QWidget;
        page->setObjectName(QString::fromLatin1(names::materialsGridPages[std::size_t(k)]));
        auto* grid = new QTableView(page);
        grid->setObjectName(QString::fromLatin1(names::materialsGrids[std::size_t(k)]));
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->verticalHeader()->hide();
        grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
        grid->horizontalHeader()->setFixedHeight(kRowHeight + 2);
        grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        grid->horizontalHeader()->setSectionsClickable(false);
        grid->horizontalHeader()->setHighlightSections(false);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->setSelectionBehavior(QAbstractItemView::SelectItems);
        // With AnyKeyPressed, typing starts an edit, and because the delegate empties the editor,
        // the new value begins with the key that was pressed.
        grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                              | QAbstractItemView::AnyKeyPressed);
        grid->setWordWrap(false);
        grid->setTextElideMode(Qt::ElideRight);
        // The numbers have to fit the 80-pixel coefficient columns.
        QFont gridFont = grid->font();
        gridFont.setPointSizeF(gridFont.pointSizeF() * 0.85);
        grid->setFont(gridFont);
        grid->horizontalHeader()->setFont(gridFont);
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(2, 2, 2, 2);
        pageLayout->addWidget(grid);
        grids_[std::size_t(k)] = grid;
        pages_->addTab(page, QString());
    }
    static_cast<QVBoxLayout*>(layout())->addWidget(pages_, 1);
    // Changing to a grid page refreshes its model. For example, tab 3 refreshes models_[2]. Tab 0,
    // the description, has no model, and before attach the models are null.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int page) {
        if (page >= 1 && models_[std::size_t(page - 1)])
            models_[std::size_t(page - 1)]->refresh();
    });
}

void MaterialsEditor::attach(MaterialsEditing& session, InstrumentService& instruments, const QString& documentsFolder)
{
    session_ = &session;
    documentsFolder_ = documentsFolder;
    connect(&session, &MaterialsEditing::stateChanged, this, &MaterialsEditor::updateButtons);
    connect(&session, &MaterialsEditing::tableChanged, this, &MaterialsEditor::refreshGrids);
    connect(&session, &MaterialsEditing::descriptionChanged, this, [this] {
        // The text is compared first so that an unchanged description is not reset, which would
        // move the cursor. The blocker stops textChanged from echoing it back to the session.
        if (description_->toPlainText() != session_->description()) {
            QSignalBlocker block(description_);
            description_->setPlainText(session_->description());
        }
    });
    // Picking another instrument in the status bar disables the device buttons at once.
    connect(&instruments.deviceList(), &DeviceList::selectionChanged, this, &MaterialsEditor::updateButtons);

    // This order has to match the grid tab captions in kPageTexts, entries 1 to 4.
    constexpr MaterialPage kPages[kGridCount] = {MaterialPage::Strength, MaterialPage::Density,
                                                 MaterialPage::ElasticModulus, MaterialPage::SoundIndex};
    for (int k = 0; k < kGridCount; ++k) {
        auto* model = new MaterialsGridModel(session, kPages[k], language_, this);
        // Refusals from each model pass through reportEdit, which keeps their inputs so the
        // message can be shown again in another language.
        model->setEditReport([this](MaterialEditOutcome outcome, MaterialPage page, const QString& text) {
            reportEdit(outcome, page, text);
        });
        QTableView* grid = grids_[std::size_t(k)];
        grid->setModel(model);
        // setItemDelegate does not take ownership, so the delegate is parented to its grid and is
        // deleted with it.
        grid->setItemDelegate(new MaterialsCellDelegate(kPages[k], grid));
        grid->setColumnWidth(0, kNumberWidth);
        grid->setColumnWidth(1, kNameWidth);
        grid->setColumnWidth(2, kNameWidth);
        // Columns 0 to 2 hold the number and two names; each column from kFirstCoefficientColumn
        // on gets 80 pixels.
        for (int c = kFirstCoefficientColumn; c < model->columnCount(); ++c)
            grid->setColumnWidth(c, kCoefficientWidth);
        models_[std::size_t(k)] = model;
    }
    // Sets the buttons' first state now that a session exists.
    updateButtons();
}

void MaterialsEditor::applyLanguage()
{
    const Language language = language_.language();
    setWindowTitle(textFor(Text::MaterialsCaption, language));
    for (int i = 0; i < int(kPageTexts.size()); ++i)
        pages_->setTabText(i, textFor(kPageTexts[std::size_t(i)], language));
    readFile_->setToolTip(textFor(Text::MaterialsReadFromFile, language));
    saveFile_->setToolTip(textFor(Text::MaterialsSaveToFile, language));
    readDevice_->setToolTip(textFor(Text::MaterialsReadFromDevice, language));
    writeDevice_->setToolTip(textFor(Text::MaterialsWriteToDevice, language));
    defaults_->setToolTip(textFor(Text::MaterialsDefaults, language));
    // Builds the last report again from its stored inputs, so the refusal line follows the
    // language too.
    reportEdit(refusalOutcome_, refusalPage_, refusalSource_);
}

QString MaterialsEditor::refusalText() const
{
    return refusal_->text();
}

void MaterialsEditor::reportEdit(MaterialEditOutcome outcome, MaterialPage page, const QString& text)
{
    refusalOutcome_ = outcome;
    refusalPage_ = page;
    refusalSource_ = text;
    refusal_->setText(materialRefusalText(outcome, page, text, language_.language()));
}

void MaterialsEditor::updateButtons()
{
    // A busy session disables all five buttons.
    const bool ready = session_ && !session_->busy();
    for (QToolButton* b : {readFile_, saveFile_, defaults_})
        b->setEnabled(ready);
    // The device buttons serve only the instrument the window was opened for.
    const bool device = ready && session_->openedDeviceSelected();
    readDevice_->setEnabled(device);
    writeDevice_->setEnabled(device);
}

void MaterialsEditor::refreshGrids()
{
    for (MaterialsGridModel* model : models_)
        if (model)
            model->refresh();
}

void MaterialsEditor::leaveCellEditor()
{
    const int page = pages_->currentIndex();
    // Page 0 is the description, which has no cell editor.
    if (page < 1)
        return;
    QTableView* grid = grids_[std::size_t(page - 1)];
    // A grid with no open editor returns null here, and then there is nothing to close.
    QWidget* editor = grid->indexWidget(grid->currentIndex());
    if (!editor)
        return;
    // Closed without Enter: what was typed is dropped.
    editor->setProperty("commitEdit", false);
    // closeEditor is a protected slot of the view, so it is reached through the meta-object. A
    // direct call closes the editor before the button's action runs.
    QMetaObject::invokeMethod(grid, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget*, editor),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

void MaterialsEditor::resetCurrentCells()
{
    // Each grid that has a model starts on row 0 in its first coefficient column.
    for (int k = 0; k < kGridCount; ++k)
        if (auto* model = models_[std::size_t(k)])
            grids_[std::size_t(k)]->setCurrentIndex(model->index(0, kFirstCoefficientColumn));
}

void MaterialsEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A show while the session is busy leaves the page, the cells and the report as they were.
    if (!session_ || session_->busy())
        return;
    // The report starts again as Stored with no text, clearing the previous refusal.
    reportEdit(MaterialEditOutcome::Stored, MaterialPage::Strength, QString());
    // The dialog opens on the first grid, Strength, rather than the description.
    pages_->setCurrentIndex(1);
    resetCurrentCells();
    session_->open(documentsFolder_);
    updateButtons();
    setFocus();
}

void MaterialsEditor::reject()
{
    // Escape and the close button both come here, so a session that refuses keeps the dialog open
    // with its edits.
    if (session_ && !session_->mayClose())
        return;
    leaveCellEditor();
    if (session_)
        session_->close();
    // The current cells are reset here as well, so the next opening starts at the same cells.
    resetCurrentCells();
    QDialog::reject();
}

} // namespace ultrik2
