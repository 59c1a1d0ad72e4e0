// The sizes of a result tab's panels and columns: what is kept in the settings, what is restored
// when the tab is first laid out, and how the series grid fits its panel.
#include "core/results/SeriesGridTexts.h"
#include "core/results/TableTexts.h"
#include "ui/ResultTabWidget.h"
#include "ui/ResultTableModel.h"

#include "core/app/SettingsFile.h"

#include <QComboBox>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTableView>

#include <algorithm>
#include <numeric>

namespace ultrik2 {

namespace {
constexpr int kGridLineWidth = 1;
// The bar column gives way down to this before any other column of the series grid does.
constexpr int kNarrowestBar = 24;
} // namespace

TabLayout ResultTabWidget::layout() const
{
    TabLayout out = pending_;
    for (int c = 0; c < tableModel_->columnCount(); ++c)
        out.columnWidths[std::size_t(c)] = std::int16_t(table_->columnWidth(c));
    // The width chosen for the bar column, not what a narrow panel leaves of it.
    out.seriesLastColumnWidth =
        std::int16_t(hasBarColumn() ? barColumnWidth_ : grid_->columnWidth(seriesGridColumnCount(tab_) - 1));
    if (!sizesPending_) {
        out.noteHeight = std::int16_t(leftSplitter_->sizes().value(1));
        out.leftPanelWidth = std::int16_t(mainSplitter_->sizes().value(0));
        out.seriesGridHeight = std::int16_t(rightSplitter_->sizes().value(0));
    }
    out.unitIndex = unitBox_ ? std::uint8_t(std::max(0, unitBox_->currentIndex())) : 0;
    return out;
}

void ResultTabWidget::applyPendingSizes()
{
    const int width = mainSplitter_->width() - mainSplitter_->handleWidth();
    const int height = mainSplitter_->height();
    if (!sizesPending_ || !isVisible() || width <= 0 || height <= 0)
        return;
    sizesPending_ = false;
    const int handle = leftSplitter_->handleWidth();
    // The series grid should show all its columns: the left panel gives up what its table does
    // not use; what is still missing comes off the bar column (fitSeriesGrid).
    int left = pending_.leftPanelWidth;
    int gridNeeds = 2 * grid_->frameWidth();
    for (int c = 0; c < seriesGridColumnCount(tab_); ++c)
        gridNeeds += grid_->columnWidth(c);
    if (hasBarColumn())
        gridNeeds += barColumnWidth_ - grid_->columnWidth(seriesGridColumnCount(tab_) - 1);
    int tableNeeds = 2 * table_->frameWidth();
    for (int c = 0; c < tableModel_->columnCount(); ++c)
        tableNeeds += table_->columnWidth(c);
    if (const int missing = gridNeeds - (width - left); missing > 0)
        left -= std::clamp(left - tableNeeds, 0, missing);
    // On a small screen the table scrolls sideways rather than the grid losing columns (the bar
    // column narrowed first), as long as the table keeps at least half the width.
    const int gridLeast = hasBarColumn() ? gridNeeds - barColumnWidth_ + kNarrowestBar : gridNeeds;
    if (const int missing = gridLeast - (width - left); missing > 0)
        left = std::max(std::min(left, width / 2), left - missing);
    mainSplitter_->setSizes({left, std::max(0, width - left)});
    leftSplitter_->setSizes({std::max(0, height - handle - pending_.noteHeight), int(pending_.noteHeight)});
    rightSplitter_->setSizes({pending_.seriesGridHeight, std::max(0, height - handle - pending_.seriesGridHeight)});
}

void ResultTabWidget::enforceMinimumColumnWidths()
{
    for (int c = 0; c < tableModel_->columnCount(); ++c)
        if (table_->columnWidth(c) <= kResultColumnMinWidth)
            table_->setColumnWidth(c, kResultColumnMinWidth);
}

void ResultTabWidget::resetSeriesGridWidths()
{
    const auto fixed = seriesGridFixedWidths(tab_);
    for (std::size_t c = 0; c < fixed.size(); ++c)
        if (grid_->columnWidth(int(c)) != fixed[c])
            grid_->setColumnWidth(int(c), fixed[c]);
    const int last = int(fixed.size());
    if (last < seriesGridColumnCount(tab_)) {
        barColumnWidth_ = std::max(grid_->columnWidth(last), kSeriesGridLastColumnMinWidth);
        fitSeriesGrid();
    }
}

bool ResultTabWidget::hasBarColumn() const
{
    return int(seriesGridFixedWidths(tab_).size()) < seriesGridColumnCount(tab_);
}

void ResultTabWidget::fitSeriesGrid()
{
    if (!hasBarColumn())
        return;
    const auto fixed = seriesGridFixedWidths(tab_);
    int used = 0;
    for (const int w : fixed)
        used += w;
    // The bar column shows its chosen width where there is room, and what room there is
    // otherwise, so no column of the grid is ever scrolled out of sight.
    const int room = grid_->viewport()->width() - used;
    const int width = std::clamp(room, kNarrowestBar, std::max(int(barColumnWidth_), kNarrowestBar));
    if (grid_->columnWidth(int(fixed.size())) != width)
        grid_->setColumnWidth(int(fixed.size()), width);
}

void ResultTabWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyPendingSizes();
}

void ResultTabWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    applyPendingSizes();
}

void ResultTabWidget::showWholeTable()
{
    const TabLayout defaults = defaultSettings().tabs[tabIndex(tab_)];
    int sum = 0;
    for (int c = 0; c < tableModel_->columnCount(); ++c) {
        table_->setColumnWidth(c, defaults.columnWidths[std::size_t(c)]);
        sum += defaults.columnWidths[std::size_t(c)];
    }
    const bool scrollBar = table_->verticalScrollBar()->isVisible();
    const int width =
        wholeTablePanelWidth(tab_, sum, scrollBar, style()->pixelMetric(QStyle::PM_ScrollBarExtent), kGridLineWidth);
    const QList<int> sizes = mainSplitter_->sizes();
    const int total = std::accumulate(sizes.begin(), sizes.end(), 0);
    if (sizesPending_ || total <= 0) {
        pending_.leftPanelWidth = std::int16_t(width);
        applyPendingSizes();
    } else
        mainSplitter_->setSizes({width, std::max(0, total - width)});
}

} // namespace ultrik2
