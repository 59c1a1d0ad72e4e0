/*
 * Builds one result tab and keeps it in step with the project. The constructor takes the tab's
 * object names from kConfigs and lays out a table over a note on the left, and a series grid over
 * a gain strip and the signal chart on the right. It then wires the selection models, the buttons
 * and the ProjectView signals. viewsReset leads to resetView, which restores the stored widths and
 * splitter sizes and empties the signal parts. viewsRefreshed leads to refreshView, which reloads
 * the models and, on the current tab, shows the selected series. Rows are 1-based throughout;
 * model rows are converted by adding or subtracting one.
 */
#include "ui/ResultTabWidget.h"

#include "core/common/Format.h"
#include "core/project/ProjectStore.h"
#include "core/results/ProjectView.h"
#include "core/results/ResultLabels.h"
#include "core/results/SeriesGridTexts.h"
#include "core/results/SignalPlot.h"
#include "core/results/TabFacts.h"
#include "core/results/TableTexts.h"
#include "ui/Clipboard.h"
#include "ui/DeviationBarDelegate.h"
#include "ui/ElidingHeaderView.h"
#include "ui/GlyphButton.h"
#include "ui/NoteBox.h"
#include "ui/ObjectNames.h"
#include "ui/ResultTableModel.h"
#include "ui/SeriesGridModel.h"
#include "ui/SignalChart.h"

#include "core/app/MessageLog.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <numeric>

namespace ultrik2 {

namespace names = ui::names;

// Object names and parts of one result tab.
struct ResultTabConfig {
    // The constructor looks its entry up by tabIndex(tab), so each entry must sit at its own tab's
    // index; this field is not checked against that.
    ResultTab tab;
    const char* table;
    const char* note;
    const char* grid;
    const char* chart;
    const char* graphButton;
    const char* copyButton;
    const char* gainLabel;
    const char* panel;
    const char* unitBox;                          // nullptr: no unit choice
    std::array<const char*, 4> coefficientLabels; // in coefficient order; nullptr ends the list
};

namespace {

// An empty coefficient list ({}) holds only nullptrs, so buildTopStrip adds no coefficient labels
// for Speed and CrackDepth.
constexpr std::array<ResultTabConfig, kResultTabCount> kConfigs = {{
    {ResultTab::Strength,
     names::strengthTable,
     names::strengthNote,
     names::strengthSeriesGrid,
     names::strengthChart,
     names::strengthGraphButton,
     names::strengthSignalCopyButton,
     names::strengthGainLabel,
     names::strengthLeftPanel,
     names::strengthUnitList,
     {names::strengthA0Label, names::strengthA1Label, names::strengthA2Label, names::strengthA3Label}},
    {ResultTab::Density,
     names::densityTable,
     names::densityNote,
     names::densitySeriesGrid,
     names::densityChart,
     names::densityGraphButton,
     names::densitySignalCopyButton,
     names::densityGainLabel,
     names::densityLeftPanel,
     names::densityUnitList,
     {names::densityB0Label, names::densityB1Label, names::densityB2Label, nullptr}},
    {ResultTab::ElasticModulus,
     names::elasticModulusTable,
     names::elasticModulusNote,
     names::elasticModulusSeriesGrid,
     names::elasticModulusChart,
     names::elasticModulusGraphButton,
     names::elasticModulusSignalCopyButton,
     names::elasticModulusGainLabel,
     names::elasticModulusLeftPanel,
     names::elasticModulusUnitList,
     {names::elasticModulusGammaLabel, names::elasticModulusPhiLabel, nullptr, nullptr}},
    {ResultTab::SoundIndex,
     names::soundIndexTable,
     names::soundIndexNote,
     names::soundIndexSeriesGrid,
     names::soundIndexChart,
     names::soundIndexGraphButton,
     names::soundIndexSignalCopyButton,
     names::soundIndexGainLabel,
     names::soundIndexLeftPanel,
     nullptr,
     {names::soundIndexKLabel, nullptr, nullptr, nullptr}},
    {ResultTab::Speed,
     names::speedTable,
     names::speedNote,
     names::speedSeriesGrid,
     names::speedChart,
     names::speedGraphButton,
     names::speedSignalCopyButton,
     names::speedGainLabel,
     names::speedLeftPanel,
     nullptr,
     {}},
    {ResultTab::CrackDepth,
     names::crackDepthTable,
     names::crackDepthNote,
     names::crackDepthSeriesGrid,
     names::crackDepthChart,
     names::crackDepthGraphButton,
     names::crackDepthSignalCopyButton,
     names::crackDepthGainLabel,
     names::crackDepthLeftPanel,
     nullptr,
     {}},
}};

// setUpGrid gives both tables this fixed row height.
constexpr int kRowHeight = 18;
constexpr int kTopStripHeight = 26;
// The note height setPlaceholder gives a tab that has nothing to show.
constexpr int kPlaceholderNoteHeight = 87;

// Gives the series table and the series grid a common look. Callers set the selection mode
// afterwards, because the two tables differ there.
void setUpGrid(QTableView* view)
{
    // Installed first, so the header settings below apply to the eliding header rather than the
    // default one.
    view->setHorizontalHeader(new ElidingHeaderView(view));
    // Nothing is typed into these tables: Tab goes on to the next control, arrows move the row.
    view->setTabKeyNavigation(false);
    // The column widths were chosen for a small font; dates and headers fit at this size.
    QFont font = view->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    view->setFont(font);
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setMinimumSectionSize(kRowHeight);
    // Minimum and default are both 18 and the mode is Fixed, so every row is exactly 18 high.
    view->verticalHeader()->setDefaultSectionSize(kRowHeight);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // A minimum of 1 lets stored widths come back as narrow as they were saved. After a drag,
    // enforceMinimumColumnWidths applies the table's own floor.
    view->horizontalHeader()->setMinimumSectionSize(1);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setStretchLastSection(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setWordWrap(false);
    view->setTextElideMode(Qt::ElideRight);
    view->setShowGrid(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

} // namespace

ResultTabWidget::ResultTabWidget(ResultTab tab, ProjectStore& store, ProjectView& view, MessageLog& log,
                                 const LanguageState& language, const TabLayout& storedLayout, QWidget* parent)
    : QWidget(parent)
    , config_(kConfigs[tabIndex(tab)])
    , tab_(tab)
    , store_(store)
    , view_(view)
    , log_(log)
    , language_(language)
    , storedLayout_(storedLayout)
    , separator_(systemDecimalSeparator())
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);
    // The strip exists only when the tab has a unit choice or at least one coefficient label. When
    // a unit choice exists, buildTopStrip creates unitBox_, which the connection further down
    // needs.
    if (tabFacts(tab_).unitQuantity || config_.coefficientLabels[0]) {
        auto* strip = new QWidget(this);
        strip->setFixedHeight(kTopStripHeight);
        buildTopStrip(strip);
        outer->addWidget(strip);
    }

    mainSplitter_ = new QSplitter(Qt::Horizontal, this);
    // Dragging a handle can never collapse a pane to zero.
    mainSplitter_->setChildrenCollapsible(false);
    outer->addWidget(mainSplitter_, 1);

    // Left: the series table over the note box.
    leftPanel_ = new QWidget(mainSplitter_);
    leftPanel_->setObjectName(QString::fromLatin1(config_.panel));
    auto* leftLayout = new QVBoxLayout(leftPanel_);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftSplitter_ = new QSplitter(Qt::Vertical, leftPanel_);
    leftSplitter_->setChildrenCollapsible(false);
    leftLayout->addWidget(leftSplitter_);
    table_ = new QTableView(leftSplitter_);
    table_->setObjectName(QString::fromLatin1(config_.table));
    tableModel_ = new ResultTableModel(store_, tab_, language_, this);
    table_->setModel(tableModel_);
    setUpGrid(table_);
    // A contiguous selection keeps selectedRows a single top-to-bottom range for copying and
    // deleting.
    table_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Mouse releases on the header are watched so that eventFilter can apply the column minima
    // after the user drags a border.
    table_->horizontalHeader()->viewport()->installEventFilter(this);
    note_ = new NoteBox(leftSplitter_);
    note_->setObjectName(QString::fromLatin1(config_.note));
    note_->setMinimumHeight(24);
    // Extra height goes to the table; the note keeps its size.
    leftSplitter_->setStretchFactor(0, 1);
    leftSplitter_->setStretchFactor(1, 0);

    // Right: the series grid over the gain strip and the chart.
    rightSplitter_ = new QSplitter(Qt::Vertical, mainSplitter_);
    rightSplitter_->setChildrenCollapsible(false);
    grid_ = new QTableView(rightSplitter_);
    grid_->setObjectName(QString::fromLatin1(config_.grid));
    gridModel_ = new SeriesGridModel(store_, tab_, language_, this);
    grid_->setModel(gridModel_);
    setUpGrid(grid_);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setItemDelegate(new DeviationBarDelegate(grid_));
    grid_->horizontalHeader()->viewport()->installEventFilter(this);
    // Resizes of the grid's viewport are watched so the bar column is refitted to the new width.
    grid_->viewport()->installEventFilter(this);
    grid_->setMinimumHeight(40);
    auto* signalArea = new QWidget(rightSplitter_);
    auto* signalLayout = new QVBoxLayout(signalArea);
    signalLayout->setContentsMargins(0, 0, 0, 0);
    signalLayout->setSpacing(2);
    auto* gainStrip = new QHBoxLayout;
    gainLabel_ = new QLabel(signalArea);
    gainLabel_->setObjectName(QString::fromLatin1(config_.gainLabel));
    graphButton_ = new GlyphButton(Glyph::SignalGraph, signalArea);
    graphButton_->setObjectName(QString::fromLatin1(config_.graphButton));
    copyButton_ = new GlyphButton(Glyph::CopyText, signalArea);
    copyButton_->setObjectName(QString::fromLatin1(config_.copyButton));
    gainStrip->addWidget(gainLabel_);
    gainStrip->addStretch();
    gainStrip->addWidget(graphButton_);
    gainStrip->addWidget(copyButton_);
    signalLayout->addLayout(gainStrip);
    chart_ = new SignalChart(signalArea);
    chart_->setObjectName(QString::fromLatin1(config_.chart));
    signalLayout->addWidget(chart_, 1);
    // When the tab grows, the chart and the right panel take the extra room, while the grid and
    // the left panel keep their sizes.
    rightSplitter_->setStretchFactor(0, 0);
    rightSplitter_->setStretchFactor(1, 1);
    mainSplitter_->setStretchFactor(0, 0);
    mainSplitter_->setStretchFactor(1, 1);

    // Must run after table_ exists, because the key actions are parented to the table and added to
    // it.
    buildMenu();

    // Selection models give 0-based model rows; the handlers take 1-based rows.
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& now) {
        if (now.isValid())
            onRowSelected(now.row() + 1);
    });
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& now) {
        if (now.isValid())
            onGridRowSelected(now.row() + 1);
    });
    connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Enabled states are refreshed before each popup, so they follow the store as it is now.
        prepareContextMenu();
        menu_->popup(table_->viewport()->mapToGlobal(at));
    });
    // storeNote ignores this signal when the tab has no series or the note is disabled.
    connect(note_, &NoteBox::left, this, &ResultTabWidget::storeNote);
    connect(graphButton_, &QToolButton::clicked, this, [this] {
        // Without a measurement on show there is nothing to plot.
        if (view_.recordOnShow())
            emit graphRequested();
    });
    connect(copyButton_, &QToolButton::clicked, this, &ResultTabWidget::copySignal);
    if (unitBox_) {
        connect(unitBox_, &QComboBox::activated, this, [this](int index) {
            // Records that the user picked a unit, so resetView can tell whether a reset put the
            // stored unit back.
            unitChosen_ = true;
            view_.selectUnit(*tabFacts(tab_).unitQuantity, index);
        });
    }
    connect(&view_, &ProjectView::unitsChanged, this, &ResultTabWidget::onUnitsChanged);
    connect(&view_, &ProjectView::viewsReset, this, &ResultTabWidget::resetView);
    connect(&view_, &ProjectView::viewsRefreshed, this, &ResultTabWidget::refreshView);
    // Texts are set now and again on every language change.
    applyLanguage();
    connect(&language_, &LanguageState::languageChanged, this, &ResultTabWidget::applyLanguage);
}

ResultTabWidget::~ResultTabWidget() = default;

void ResultTabWidget::buildTopStrip(QWidget* strip)
{
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(8);
    if (tabFacts(tab_).unitQuantity) {
        unitLabel_ = new QLabel(strip);
        unitBox_ = new QComboBox(strip);
        unitBox_->setObjectName(QString::fromLatin1(config_.unitBox));
        // Three empty entries; applyLanguage fills indexes 0 to 2 from facts.units.
        unitBox_->addItems({QString(), QString(), QString()});
        unitBox_->setMinimumWidth(90);
        row->addWidget(unitLabel_);
        row->addWidget(unitBox_);
        row->addSpacing(24);
    }
    for (const char* name : config_.coefficientLabels) {
        if (!name)
            break;
        auto* label = new QLabel(strip);
        label->setObjectName(QString::fromLatin1(name));
        label->setMinimumWidth(120);
        coefficientLabels_.push_back(label);
        row->addWidget(label);
    }
    row->addStretch();
}

void ResultTabWidget::setCurrent(bool current)
{
    // Only the current tab shows its selected series in refreshView; the other tabs just reload.
    current_ = current;
}

void ResultTabWidget::applyLanguage()
{
    const Language language = this->language();
    tableModel_->refreshTexts();
    gridModel_->refreshTexts();
    if (unitBox_) {
        const TabFacts& facts = tabFacts(tab_);
        unitLabel_->setText(textFor(facts.unitLabel, language));
        for (int i = 0; i < 3; ++i)
            unitBox_->setItemText(i, textFor(facts.units[std::size_t(i)], language));
    }
    chart_->setLanguage(language);
    graphButton_->setToolTip(textFor(Text::ChartSeparateWindowHint, language));
    copyButton_->setToolTip(textFor(Text::ChartCopyHint, language));
    const std::array<std::pair<QAction*, Text>, 7> items = {{
        {undoItem_, Text::PopupUndoDeletion},
        {showWholeTableItem_, Text::PopupShowWholeTable},
        {dataItems_[0], Text::PopupCopyTable},
        {dataItems_[1], Text::PopupCopyTableWithSeries},
        {dataItems_[2], Text::PopupCopySelection},
        {dataItems_[3], Text::PopupCopySelectionWithSeries},
        {dataItems_[4], Text::PopupDeleteResults},
    }};
    for (const auto& [item, text] : items)
        item->setText(textFor(text, language));
    // A disabled note shows the placeholder. The placeholder is put into the new language, but an
    // empty note stays empty.
    if (!note_->isEnabled())
        note_->setPlainText(note_->toPlainText().isEmpty() ? QString() : textFor(Text::NotePlaceholder, language));
    refreshCoefficientLabels(currentRow());
    refreshGainLabel();
}

void ResultTabWidget::refillTexts()
{
    tableModel_->refreshTexts();
    gridModel_->refreshTexts();
}

void ResultTabWidget::onUnitsChanged(std::uint8_t quantity)
{
    // Every table refills after a unit change, whichever quantity it was.
    if (unitBox_ && quantity == tabFacts(tab_).unitQuantity) {
        // Blocked so the box's own change signals stay quiet while it follows the view.
        QSignalBlocker block(unitBox_);
        unitBox_->setCurrentIndex(view_.units().of(quantity));
    }
    refillTexts();
    table_->viewport()->update();
    grid_->viewport()->update();
}

void ResultTabWidget::resetView()
{
    const TabLayout& layout = storedLayout_;
    tableModel_->reload();
    // The grid starts on the series of row 1, to match the table's first row.
    gridModel_->showSeriesOfRow(1);
    for (int c = 0; c < tableModel_->columnCount(); ++c)
        table_->setColumnWidth(c, layout.columnWidths[std::size_t(c)]);
    resetSeriesGridWidths();
    const int last = seriesGridColumnCount(tab_) - 1;
    // The last grid column gets its stored width. When that column is the bar column, the stored
    // width also becomes the chosen bar width, which fitSeriesGrid then narrows to the room
    // available.
    grid_->setColumnWidth(last, layout.seriesLastColumnWidth);
    if (hasBarColumn()) {
        barColumnWidth_ = layout.seriesLastColumnWidth;
        fitSeriesGrid();
    }
    if (unitBox_) {
        // The view returned to the stored unit already; the box still shows the one before.
        const int unit = view_.units().of(*tabFacts(tab_).unitQuantity);
        // Only a unit the user picked that differs from the restored one counts. For example, the
        // user picked index 2 and the stored unit is 0, so restored is true.
        const bool restored = unitChosen_ && unitBox_->currentIndex() != unit;
        unitChosen_ = false;
        unitBox_->setCurrentIndex(unit);
        // Every value of the tab changes its scale: the user is told why.
        if (restored)
            emit unitRestored(tab_);
    }
    // The sizes are queued in pending_. applyPendingSizes uses them only once the tab is visible
    // and has an area; until then, each resize or show tries again.
    pending_ = layout;
    sizesPending_ = true;
    applyPendingSizes();
    setPlaceholder();
    // The signal buttons stay off until refreshView finds series on the tab.
    graphButton_->setEnabled(false);
    copyButton_->setEnabled(false);
    chart_->clear();
    refreshCoefficientLabels(1);
    refreshGainLabel();
}

void ResultTabWidget::refreshView()
{
    // Chart, gain label and signal buttons are shown only when the store shows signals.
    setSignalPartsVisible(store_.showsSignals());
    tableModel_->reload();
    gridModel_->showSeriesOfRow(1);
    const bool hasSeries = store_.tabHasSeries(tab_);
    graphButton_->setEnabled(hasSeries);
    copyButton_->setEnabled(hasSeries);
    if (hasSeries) {
        note_->setEnabled(true);
    } else {
        // Nothing left on this tab (its last series deleted): labels and chart as after New.
        setPlaceholder();
        chart_->clear();
        refreshCoefficientLabels(1);
        refreshGainLabel();
    }
    {
        // Row 0 is selected with the signals blocked, so onRowSelected does not run. The current
        // tab shows its series through showCurrentSeries below instead.
        QSignalBlocker block(table_->selectionModel());
        table_->selectRow(0);
    }
    selectGridRow(1);
    table_->viewport()->update();
    grid_->viewport()->update();
    if (current_)
        showCurrentSeries();
}

void ResultTabWidget::showCurrentSeries()
{
    if (store_.tabHasSeries(tab_)) {
        const int row = currentRow();
        // The grid is refilled only when it shows another row; otherwise the grid position the
        // user chose is kept.
        if (gridModel_->resultRow() != row) {
            gridModel_->showSeriesOfRow(row);
            selectGridRow(1);
        }
        note_->setEnabled(true);
        const QModelIndex gridCurrent = grid_->currentIndex();
        // With no current grid row, position 1 is plotted.
        showSignal(row, gridCurrent.isValid() ? gridCurrent.row() + 1 : 1);
        refreshCoefficientLabels(row);
        showNote(row);
    }
    table_->viewport()->update();
    grid_->viewport()->update();
}

void ResultTabWidget::onRowSelected(int row)
{
    if (!store_.tabHasSeries(tab_))
        return;
    gridModel_->showSeriesOfRow(row);
    selectGridRow(1);
    note_->setEnabled(true);
    showSignal(row, 1);
    refreshCoefficientLabels(row);
    showNote(row);
    grid_->viewport()->update();
}

void ResultTabWidget::onGridRowSelected(int position)
{
    if (!store_.tabHasSeries(tab_))
        return;
    showSignal(currentRow(), position);
}

void ResultTabWidget::selectGridRow(int position)
{
    QSignalBlocker block(grid_->selectionModel());
    const QModelIndex index = gridModel_->index(position - 1, 0);
    // A row the model does not mark selectable becomes current with nothing highlighted.
    if (gridModel_->flags(index) & Qt::ItemIsSelectable) {
        grid_->selectionModel()->setCurrentIndex(index,
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        grid_->selectionModel()->clearSelection();
        grid_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
}

void ResultTabWidget::showSignal(int row, int position)
{
    // When selectSignal returns false, the chart and gain label stay as they were.
    if (!view_.selectSignal(tab_, row, position))
        return;
    const RecordView r = *view_.recordOnShow();
    // The plotted window comes from the start and first-arrival markers, and signalPoints is given
    // the same markers.
    const SampleWindow w = signalWindow(r.startMarker(), r.firstArrivalMarker());
    chart_->plot(signalPoints(view_.signalSamples(), r.startMarker(), r.firstArrivalMarker(), w.start, w.end));
    refreshGainLabel();
}

void ResultTabWidget::refreshCoefficientLabels(int row)
{
    if (coefficientLabels_.empty())
        return;
    const QStringList texts = coefficientLabelTexts(store_, tab_, row, language(), separator_);
    for (std::size_t i = 0; i < coefficientLabels_.size(); ++i)
        coefficientLabels_[i]->setText(texts.value(qsizetype(i)));
}

void ResultTabWidget::refreshGainLabel()
{
    gainLabel_->setText(gainLabelText(view_, tab_, language()));
}

void ResultTabWidget::showNote(int row)
{
    note_->setPlainText(store_.noteText(tab_, row));
}

void ResultTabWidget::storeNote()
{
    // A disabled note holds the placeholder, which must not be stored as the row's note.
    if (!store_.tabHasSeries(tab_) || !note_->isEnabled())
        return;
    store_.storeNote(tab_, currentRow(), note_->toPlainText());
}

void ResultTabWidget::setPlaceholder()
{
    const QList<int> sizes = leftSplitter_->sizes();
    const int total = std::accumulate(sizes.begin(), sizes.end(), 0);
    // Before the splitter has any size, the height is queued in pending_ for applyPendingSizes.
    if (total > 0)
        leftSplitter_->setSizes({std::max(0, total - kPlaceholderNoteHeight), kPlaceholderNoteHeight});
    else
        pending_.noteHeight = kPlaceholderNoteHeight;
    note_->setPlainText(textFor(Text::NotePlaceholder, language()));
    note_->setEnabled(false);
}

void ResultTabWidget::setSignalPartsVisible(bool visible)
{
    chart_->setVisible(visible);
    graphButton_->setVisible(visible);
    copyButton_->setVisible(visible);
    gainLabel_->setVisible(visible);
}

int ResultTabWidget::currentRow() const
{
    const QModelIndex current = table_->currentIndex();
    // With no current index, row 1 is assumed, which matches the row refreshView selects.
    return current.isValid() ? current.row() + 1 : 1;
}

RowRange ResultTabWidget::selectedRows() const
{
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    // With no selected rows, the range is the current row alone.
    if (rows.isEmpty())
        return {currentRow(), currentRow()};
    // Rows can arrive in any order, so the least and greatest are taken: model rows 4, 2 and 3
    // give {3, 5}.
    int top = rows.front().row();
    int bottom = top;
    for (const QModelIndex& i : rows) {
        top = std::min(top, i.row());
        bottom = std::max(bottom, i.row());
    }
    return {top + 1, bottom + 1};
}

bool ResultTabWidget::eventFilter(QObject* watched, QEvent* event)
{
    // A viewport resize refits the bar column to the width now available.
    if (event->type() == QEvent::Resize && watched == grid_->viewport())
        fitSeriesGrid();
    if (event->type() == QEvent::MouseButtonRelease) {
        // A release on a header ends a column drag: the table gets its minimum widths back and the
        // grid its fixed widths.
        if (watched == table_->horizontalHeader()->viewport())
            enforceMinimumColumnWidths();
        else if (watched == grid_->horizontalHeader()->viewport())
            resetSeriesGridWidths();
    }
    // The event is always passed on to the base filter.
    return QWidget::eventFilter(watched, event);
}

} // namespace ultrik2
