#include "core/project/ProjectStore.h"

#include "core/project/SeriesStatistics.h"

#include <algorithm>
#include <utility>

namespace ultrik2 {

ProjectStore::ProjectStore(QObject* parent)
    : QObject(parent)
{
}

ProjectStore::~ProjectStore() = default;

// --- Whole project -------------------------------------------------------------------------------

void ProjectStore::resetStore()
{
    document_ = ProjectDocument{};
    derived_ = SeriesSet{};
    listsBuilt_ = false;
    work_.hasFile = false;
    clearUndo();
    setModified(false);
    emit projectReplaced();
    emit captionChanged();
}

void ProjectStore::openDocument(ProjectDocument document)
{
    // The old project goes whole, and with it every deletion kept: their places now belong to
    // the new document.
    document_ = std::move(document);
    derived_ = SeriesSet{};
    listsBuilt_ = false;
    work_.hasFile = false;
    clearUndo();
    setModified(false);
    // The units the new series are shown in may be chosen on this announcement (the view returns
    // to the stored ones), so the series are converted once, from the instrument's units.
    emit projectReplaced();
    derive();
    emit seriesRebuilt();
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
    emit seriesRebuilt();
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
    derive();
    markModified();
    entry.changesAfter = changes_;
    undo_.push_back(std::move(entry));
    emit seriesRebuilt();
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
    emit seriesRebuilt();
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
    derived_ = buildSeries(document_.cellSlots(), seriesUnits_);
    document_.attachNotes(derived_.series);
    listsBuilt_ = true;
}

void ProjectStore::setSeriesUnits(const UnitSelection& units) noexcept
{
    if (seriesUnits_.index == units.index)
        return;
    seriesUnits_ = units;
    recomputeSeriesStatistics(derived_.series, seriesUnits_);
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

} // namespace ultrik2
