#include "core/project/ProjectStore.h"

#include "core/project/SeriesStatistics.h"

#include <algorithm>
#include <utility>

namespace ultrik2 {

ProjectStore::ProjectStore(QObject* parent)
    : QObject(parent)
    , signalSamples_(kMaxSignalSamples, 0)
{
}

ProjectStore::~ProjectStore() = default;

// --- Whole project -------------------------------------------------------------------------------

void ProjectStore::resetStore()
{
    document_ = ProjectDocument{};
    derived_ = SeriesSet{};
    listsBuilt_ = false;
    signalCell_ = kNoSignalCell;
    std::fill(signalSamples_.begin(), signalSamples_.end(), std::uint16_t(0));
    work_.hasFile = false;
    clearUndo();
    setModified(false);
    emit viewsReset();
    emit captionChanged();
}

void ProjectStore::openDocument(ProjectDocument document)
{
    // The old project goes whole, and with it the measurement on show and every deletion kept:
    // their places now belong to the new document.
    document_ = std::move(document);
    derived_ = SeriesSet{};
    listsBuilt_ = false;
    signalCell_ = kNoSignalCell;
    std::fill(signalSamples_.begin(), signalSamples_.end(), std::uint16_t(0));
    work_.hasFile = false;
    clearUndo();
    setModified(false);
    // The views reset to their stored layouts (units included) before they read the new series,
    // so the series are converted once, from the instrument's units into those.
    emit viewsReset();
    derive();
    emit viewsRefreshed();
    emit captionChanged();
}

void ProjectStore::loadDocument(ProjectDocument document, const QString& path)
{
    openDocument(std::move(document));
    work_.hasFile = true;
    work_.projectPath = path;
    emit projectLoaded();
    emit captionChanged();
}

void ProjectStore::belongToFile(const QString& path)
{
    work_.hasFile = true;
    work_.projectPath = path;
    // Freed places may be taken by what the file holds next time: no deletion is put back.
    clearUndo();
    setModified(false);
}

void ProjectStore::markSaved(const QString& path)
{
    belongToFile(path);
    emit projectSaved();
    emit captionChanged();
}

bool ProjectStore::setComment(QStringView text)
{
    // The comment is not a result: editing it leaves the modified flag as it is.
    return document_.setComment(text);
}

// --- Cells ---------------------------------------------------------------------------------------

KnownSeries ProjectStore::knownSeries() const
{
    return KnownSeries(derived_.series);
}

int ProjectStore::incompleteSeriesCount() const noexcept
{
    return int(std::count_if(derived_.series.begin(), derived_.series.end(),
                             [](const SeriesRecord& s) { return seriesIncomplete(s); }));
}

ImportResult ProjectStore::finishImport(ImportResult result, InstrumentId instrument)
{
    // Cells arrive: freed places may be taken now, so no deletion can be put back into them.
    clearUndo();
    if (result.copied == 0)
        return result;
    document_.setInstrument(instrument);
    derive();
    markModified();
    emit viewsRefreshed();
    emit captionChanged();
    return result;
}

ImportResult ProjectStore::importCells(std::span<const RecordView> records, InstrumentId instrument)
{
    // Judged against the project as it was: a batch brings every cell of a series it adds.
    const KnownSeries known = knownSeries();
    std::vector<RecordView> fresh;
    fresh.reserve(records.size());
    for (const RecordView& r : records)
        if (known.adds(r))
            fresh.push_back(r);

    ImportResult result;
    result.dropped = records.size() - fresh.size();
    if (!document_.placeCells(fresh)) {
        result.refused = true;
        return result;
    }
    result.copied = fresh.size();
    return finishImport(result, instrument);
}

ImportResult ProjectStore::adoptCells(std::vector<std::unique_ptr<MeasurementCell>>& cells, InstrumentId instrument)
{
    const KnownSeries known = knownSeries();
    std::vector<std::unique_ptr<MeasurementCell>> fresh;
    ImportResult result;
    std::size_t offered = 0;
    std::size_t freshCount = 0;
    for (const auto& c : cells) {
        offered += c ? 1 : 0;
        freshCount += c && known.adds(RecordView(c->record)) ? 1 : 0;
    }
    result.dropped = offered - freshCount;
    if (cellCount() + freshCount > kStoreCellCapacity) {
        result.refused = true;
        return result;
    }
    fresh.reserve(freshCount);
    for (auto& c : cells)
        if (c && known.adds(RecordView(c->record)))
            fresh.push_back(std::move(c));
    document_.placeCells(fresh);
    result.copied = freshCount;
    return finishImport(result, instrument);
}

int ProjectStore::deleteResultRows(ResultTab tab, int top, int bottom)
{
    if (!tabHasSeries(tab))
        return 0;
    const TabList& list = tabList(tab);
    top = std::max(top, 1);
    bottom = std::min(bottom, int(list.count()));
    if (top > bottom)
        return 0;
    std::vector<std::uint32_t> keys;
    keys.reserve(std::size_t(bottom - top + 1));
    for (int row = top; row <= bottom; ++row)
        keys.push_back(derived_.series[list.seriesIndex[std::size_t(row - 1)]].seriesKey);
    std::sort(keys.begin(), keys.end());
    const int count = bottom - top + 1;
    UndoEntry entry{SeriesDeletion(document_, keys, count), work_.modified, changes_, 0};
    dropFreedSignal();
    derive();
    markModified();
    entry.changesAfter = changes_;
    undo_.push_back(std::move(entry));
    emit viewsRefreshed();
    emit captionChanged();
    emit undoChanged();
    emit seriesDeleted(count);
    return count;
}

// --- Undoing deletions ---------------------------------------------------------------------------

int ProjectStore::undoDeletion()
{
    if (undo_.empty())
        return 0;
    UndoEntry entry = std::move(undo_.back());
    undo_.pop_back();
    const bool untouchedSince = changes_ == entry.changesAfter;
    entry.deletion.undo(document_);
    derive();
    if (untouchedSince) {
        // The project is as it was before that deletion, so an earlier one may be undone as cleanly.
        changes_ = entry.changesBefore;
        setModified(entry.modifiedBefore);
    } else {
        markModified();
    }
    emit viewsRefreshed();
    emit captionChanged();
    emit undoChanged();
    emit seriesRestored(entry.deletion.seriesCount());
    return entry.deletion.seriesCount();
}

void ProjectStore::clearUndo()
{
    if (undo_.empty())
        return;
    undo_.clear();
    emit undoChanged();
}

void ProjectStore::markModified()
{
    ++changes_;
    setModified(true);
}

void ProjectStore::setModified(bool modified)
{
    if (work_.modified == modified)
        return;
    work_.modified = modified;
    emit modifiedChanged(modified);
}

// --- Series and lists ----------------------------------------------------------------------------

void ProjectStore::derive()
{
    derived_ = buildSeries(document_.cellSlots(), units_);
    document_.attachNotes(derived_.series);
    listsBuilt_ = true;
}

void ProjectStore::dropFreedSignal() noexcept
{
    // A freed index may soon hold another measurement; it must not pass for the one on show.
    if (signalCell_ != kNoSignalCell && !cell(signalCell_))
        signalCell_ = kNoSignalCell;
}

bool ProjectStore::selectUnit(std::uint8_t quantity, int index)
{
    if (quantity > kQuantityElasticModulus || index < 0 || index > 2)
        return false;
    if (units_.index[quantity] == std::uint8_t(index))
        return true;
    units_.index[quantity] = std::uint8_t(index);
    recomputeSeriesStatistics(derived_.series, units_);
    emit unitsChanged(quantity);
    return true;
}

bool ProjectStore::tabHasSeries(ResultTab tab) const noexcept
{
    return listsBuilt_ && tabList(tab).count() > 0;
}

int ProjectStore::seriesIndexAtRow(ResultTab tab, int row) const noexcept
{
    if (!tabHasSeries(tab) || row < 1 || row > int(tabList(tab).count()))
        return -1;
    return tabList(tab).seriesIndex[std::size_t(row - 1)];
}

const SeriesRecord* ProjectStore::seriesAtRow(ResultTab tab, int row) const noexcept
{
    const int index = seriesIndexAtRow(tab, row);
    return index < 0 ? nullptr : &derived_.series[std::size_t(index)];
}

int ProjectStore::resultRowCount(ResultTab tab) const noexcept
{
    return tabHasSeries(tab) ? int(tabList(tab).count()) + 1 : 2;
}

int ProjectStore::seriesGridRowCount(ResultTab tab, int row) const noexcept
{
    const SeriesRecord* s = seriesAtRow(tab, row);
    if (!s)
        return 2;
    // A series has ten positions whatever size its cells state.
    return std::min<int>(s->seriesSize, int(kSeriesPositions)) + 1;
}

// --- Notes ---------------------------------------------------------------------------------------

QString ProjectStore::noteText(ResultTab tab, int row) const
{
    const SeriesRecord* s = seriesAtRow(tab, row);
    const SeriesNote* n = s ? noteOfSeries(*s) : nullptr;
    return n ? n->text : QString();
}

bool ProjectStore::storeNote(ResultTab tab, int row, QStringView text)
{
    const SeriesRecord* s = seriesAtRow(tab, row);
    if (!s || !noteOfSeries(*s) || std::size_t(text.size()) > kNoteMaxChars)
        return false;
    if (noteOfSeries(*s)->text == text)
        return true;
    document_.setNoteText(s->noteIndex, text);
    markModified();
    emit noteChanged(s->seriesKey);
    return true;
}

// --- Signal --------------------------------------------------------------------------------------

bool ProjectStore::selectSignal(ResultTab tab, int tableRow, int position)
{
    const SeriesRecord* s = seriesAtRow(tab, tableRow);
    const SeriesEntry* e = s ? s->entryAt(position) : nullptr;
    if (!e || e->cellIndex < 0 || std::uint16_t(e->cellIndex) == signalCell_ || !showsSignals())
        return false;
    const MeasurementCell* c = cell(std::size_t(e->cellIndex));
    if (!c)
        return false;
    const std::size_t n = decodeSignal(RecordView(c->record), signalSamples_);
    std::fill(signalSamples_.begin() + std::ptrdiff_t(n), signalSamples_.end(), std::uint16_t(0));
    signalCell_ = std::uint16_t(e->cellIndex);
    return true;
}

std::optional<RecordView> ProjectStore::recordOnShow() const noexcept
{
    if (const MeasurementCell* c = cell(signalCell_))
        return RecordView(c->record);
    return std::nullopt;
}

} // namespace ultrik2
