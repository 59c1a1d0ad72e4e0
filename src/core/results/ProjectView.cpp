/*
 * Keeps the unit choices and the measurement on show in step with the store. The store's
 * projectReplaced and seriesRebuilt are handled here first and then passed on to the views as
 * viewsReset and viewsRefreshed. A unit change goes to the store before unitsChanged is emitted.
 * Selecting a signal decodes the cell's record into one fixed buffer.
 */
#include "core/results/ProjectView.h"

#include "core/project/ProjectStore.h"

#include <algorithm>
#include <utility>

namespace ultrik2 {

ProjectView::ProjectView(ProjectStore& store, UnitsOnReset unitsOnReset, QObject* parent)
    : QObject(parent)
    , store_(store)
    , unitsOnReset_(std::move(unitsOnReset))
    , units_(store.seriesUnits())
    , signalSamples_(kMaxSignalSamples, 0)
{
    connect(&store_, &ProjectStore::projectReplaced, this, &ProjectView::onProjectReplaced);
    connect(&store_, &ProjectStore::seriesRebuilt, this, &ProjectView::onSeriesRebuilt);
}

ProjectView::~ProjectView() = default;

void ProjectView::onProjectReplaced()
{
    forgetSignal();
    // Before the store builds the new series: they are converted once, into these units.
    if (unitsOnReset_) {
        units_ = unitsOnReset_();
        store_.setSeriesUnits(units_);
    }
    emit viewsReset();
}

void ProjectView::onSeriesRebuilt()
{
    // A freed place may soon hold another measurement; it must not pass for the one on show.
    if (signalCell_ != kNoSignalCell && !store_.cell(signalCell_))
        signalCell_ = kNoSignalCell;
    emit viewsRefreshed();
}

void ProjectView::forgetSignal() noexcept
{
    signalCell_ = kNoSignalCell;
    std::fill(signalSamples_.begin(), signalSamples_.end(), std::uint16_t(0));
}

bool ProjectView::selectUnit(std::uint8_t quantity, int index)
{
    if (quantity > kQuantityElasticModulus || index < 0 || index > 2)
        return false;
    // Choosing the unit already selected returns true without calling the store or emitting
    // unitsChanged.
    if (units_.index[quantity] == std::uint8_t(index))
        return true;
    units_.index[quantity] = std::uint8_t(index);
    store_.setSeriesUnits(units_);
    emit unitsChanged(quantity);
    return true;
}

bool ProjectView::selectSignal(ResultTab tab, int tableRow, int position)
{
    const SeriesRecord* s = store_.seriesAtRow(tab, tableRow);
    const SeriesEntry* e = s ? s->entryAt(position) : nullptr;
    // The cell already on show returns false, so its record is not decoded again.
    if (!e || e->cellIndex < 0 || std::uint16_t(e->cellIndex) == signalCell_ || !store_.showsSignals())
        return false;
    const MeasurementCell* c = store_.cell(std::size_t(e->cellIndex));
    if (!c)
        return false;
    const std::size_t n = decodeSignal(RecordView(c->record), signalSamples_);
    // decodeSignal reports how many samples it wrote, and the tail is zeroed so no samples of the
    // previous signal remain. For example, n = 20,000 clears the last 1,090.
    std::fill(signalSamples_.begin() + std::ptrdiff_t(n), signalSamples_.end(), std::uint16_t(0));
    signalCell_ = std::uint16_t(e->cellIndex);
    return true;
}

std::optional<RecordView> ProjectView::recordOnShow() const noexcept
{
    if (const MeasurementCell* c = store_.cell(signalCell_))
        return RecordView(c->record);
    return std::nullopt;
}

} // namespace ultrik2
