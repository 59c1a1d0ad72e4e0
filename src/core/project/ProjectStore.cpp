#include "core/project/ProjectStore.h"

#include "core/common/Format.h"
#include "core/project/SeriesStatistics.h"

#include <QFileInfo>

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
    instrument_ = InstrumentId{};
    cellCount_ = 0;
    cells_.clear();
    cells_.shrink_to_fit();
    series_.clear();
    series_.shrink_to_fit();
    listsBuilt_ = false;
    for (TabList& list : tabLists_)
        list.seriesIndex.clear();
    noteCount_ = 0;
    notes_.clear();
    notes_.shrink_to_fit();
    signalCell_ = kNoSignalCell;
    std::fill(signalSamples_.begin(), signalSamples_.end(), std::uint16_t(0));
    comment_.clear();
    work_.hasFile = false;
    clearUndo();
    setModified(false);
    emit viewsReset();
    updateCaption();
}

void ProjectStore::belongToFile(const QString& path)
{
    work_.hasFile = true;
    work_.projectPath = path;
    // Freed places may be taken by what the file holds next time: no deletion is put back.
    clearUndo();
    setModified(false);
}

void ProjectStore::markLoaded(const QString& path)
{
    belongToFile(path);
    emit projectLoaded();
    updateCaption();
}

void ProjectStore::markSaved(const QString& path)
{
    belongToFile(path);
    emit projectSaved();
    updateCaption();
}

bool ProjectStore::setComment(QStringView text)
{
    if (std::size_t(text.size()) > kCommentMaxChars)
        return false;
    comment_ = text.toString();
    return true;
}

void ProjectStore::setDeviceIdentity(std::uint8_t model, std::uint16_t serial) noexcept
{
    instrument_ = InstrumentId::fromModelByte(model, serial);
}

// --- Cells ---------------------------------------------------------------------------------------

std::uint8_t ProjectStore::cellState(std::size_t index) const noexcept
{
    return index < cells_.size() && cells_[index] ? 1 : 0;
}

const MeasurementCell* ProjectStore::cell(std::size_t index) const noexcept
{
    return index < cells_.size() ? cells_[index].get() : nullptr;
}

std::size_t ProjectStore::lowestFreeCell(std::size_t from) const noexcept
{
    while (from < cells_.size() && cells_[from])
        ++from;
    return from;
}

std::size_t ProjectStore::placeInFreeCell(std::unique_ptr<MeasurementCell> cell, std::size_t from)
{
    const std::size_t slot = lowestFreeCell(from);
    cell->state = 1;
    if (slot == cells_.size())
        cells_.push_back(std::move(cell));
    else
        cells_[slot] = std::move(cell);
    ++cellCount_;
    return slot;
}

void ProjectStore::copyIntoFreeCells(std::span<const RecordView> records)
{
    std::vector<std::unique_ptr<MeasurementCell>> cells;
    cells.reserve(records.size());
    for (const RecordView& r : records) {
        // The copy fills every byte, so the record is not cleared first.
        auto& c = cells.emplace_back(std::make_unique<MeasurementCell>(kForOverwrite));
        std::copy(r.bytes().begin(), r.bytes().end(), c->record.bytes.begin());
    }
    moveIntoFreeCells(cells);
}

void ProjectStore::moveIntoFreeCells(std::span<std::unique_ptr<MeasurementCell>> cells)
{
    // Free slots are taken in ascending order, so one forward walk finds each lowest free cell;
    // with no gap at all the walk starts at the end.
    // Freed places may be taken now: no deletion can be put back into them.
    clearUndo();
    std::size_t slot = cellCount_ == cells_.size() ? cells_.size() : 0;
    for (std::unique_ptr<MeasurementCell>& c : cells) {
        slot = placeInFreeCell(std::move(c), slot);
    }
}

KnownSeries ProjectStore::knownSeries() const
{
    return KnownSeries(series_);
}

int ProjectStore::incompleteSeriesCount() const noexcept
{
    return int(
        std::count_if(series_.begin(), series_.end(), [](const SeriesRecord& s) { return seriesIncomplete(s); }));
}

void ProjectStore::finishImport(const ImportResult& result, std::uint8_t model, std::uint16_t serial)
{
    if (result.copied == 0)
        return;
    setDeviceIdentity(model, serial);
    rebuildSeries();
    refreshViews();
    markModified();
}

ImportResult ProjectStore::importCells(std::span<const RecordView> records, std::uint8_t model, std::uint16_t serial)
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
    if (cellCount_ + fresh.size() > kStoreCellCapacity) {
        result.refused = true;
        return result;
    }
    copyIntoFreeCells(fresh);
    result.copied = fresh.size();
    finishImport(result, model, serial);
    return result;
}

ImportResult ProjectStore::adoptCells(std::vector<std::unique_ptr<MeasurementCell>>& cells, std::uint8_t model,
                                      std::uint16_t serial)
{
    const KnownSeries known = knownSeries();
    const auto isFresh = [&known](const std::unique_ptr<MeasurementCell>& c) {
        return c && known.adds(RecordView(c->record));
    };
    ImportResult result;
    const auto fresh = std::size_t(std::count_if(cells.begin(), cells.end(), isFresh));
    result.dropped = std::size_t(std::count_if(cells.begin(), cells.end(), [](const auto& c) { return c != nullptr; }))
                     - fresh;
    if (cellCount_ + fresh > kStoreCellCapacity) {
        result.refused = true;
        return result;
    }
    // As copyIntoFreeCells: the lowest free slots in ascending order, one forward walk.
    clearUndo();
    std::size_t slot = cellCount_ == cells_.size() ? cells_.size() : 0;
    for (std::unique_ptr<MeasurementCell>& c : cells) {
        if (!isFresh(c))
            continue;
        slot = placeInFreeCell(std::move(c), slot);
    }
    result.copied = fresh;
    finishImport(result, model, serial);
    return result;
}

bool ProjectStore::placeCells(std::span<const RecordView> records)
{
    if (cellCount_ + records.size() > kStoreCellCapacity)
        return false;
    copyIntoFreeCells(records);
    return true;
}

bool ProjectStore::placeCells(std::vector<std::unique_ptr<MeasurementCell>>&& cells)
{
    if (cellCount_ + cells.size() > kStoreCellCapacity)
        return false;
    moveIntoFreeCells(cells);
    cells.clear();
    return true;
}

void ProjectStore::freeCell(std::size_t index) noexcept
{
    cells_[index].reset();
    --cellCount_;
    // A freed index may soon hold another measurement; it must not pass for the one on show.
    if (index == signalCell_)
        signalCell_ = kNoSignalCell;
}

void ProjectStore::trimFreeSlots() noexcept
{
    while (!cells_.empty() && !cells_.back())
        cells_.pop_back();
    while (!notes_.empty() && !notes_.back().used)
        notes_.pop_back();
}

void ProjectStore::deleteSeriesByKey(std::uint32_t key)
{
    deleteSeriesByKeys(std::span<const std::uint32_t>(&key, 1));
}

void ProjectStore::deleteSeriesByKeys(std::span<const std::uint32_t> keys)
{
    if (cellCount_ == 0 || keys.empty())
        return;
    std::vector<std::uint32_t> sorted(keys.begin(), keys.end());
    std::sort(sorted.begin(), sorted.end());
    removeSeries(sorted, nullptr);
}

void ProjectStore::removeSeries(std::span<const std::uint32_t> sorted, Deletion* undo)
{
    const auto doomed = [&](std::uint32_t k) { return std::binary_search(sorted.begin(), sorted.end(), k); };
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        if (!cells_[i] || !doomed(RecordView(cells_[i]->record).seriesKey()))
            continue;
        if (undo)
            undo->cells.emplace_back(i, std::move(cells_[i])); // the cell itself moves, nothing is copied
        freeCell(i);
    }
    for (std::size_t i = 0; i < notes_.size(); ++i) {
        SeriesNote& n = notes_[i];
        if (n.used && doomed(n.seriesKey)) {
            if (undo)
                undo->notes.emplace_back(i, std::move(n));
            n = SeriesNote{};
            --noteCount_;
        }
    }
    trimFreeSlots();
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
        keys.push_back(series_[list.seriesIndex[std::size_t(row - 1)]].seriesKey);
    std::sort(keys.begin(), keys.end());
    Deletion deletion;
    deletion.seriesCount = bottom - top + 1;
    deletion.modifiedBefore = work_.modified;
    deletion.changesBefore = changes_;
    removeSeries(keys, &deletion);
    rebuildSeries();
    refreshViews();
    markModified();
    deletion.changesAfter = changes_;
    undo_.push_back(std::move(deletion));
    emit undoChanged();
    emit seriesDeleted(bottom - top + 1);
    return bottom - top + 1;
}

int ProjectStore::undoDeletion()
{
    if (undo_.empty())
        return 0;
    Deletion deletion = std::move(undo_.back());
    undo_.pop_back();
    const bool untouchedSince = changes_ == deletion.changesAfter;
    for (auto& [index, cell] : deletion.cells) {
        // Cells come back to the index they had, which keeps the store order (and with it the
        // header each series takes from its first cell); the index is free unless something
        // else took it, and then the lowest free one does.
        std::size_t slot = index < cells_.size() && cells_[index] ? lowestFreeCell(0) : index;
        if (slot >= cells_.size())
            cells_.resize(slot + 1);
        cells_[slot] = std::move(cell);
        ++cellCount_;
    }
    for (auto& [index, note] : deletion.notes) {
        std::size_t slot = index;
        if (slot < notes_.size() && notes_[slot].used) {
            slot = 0;
            while (slot < notes_.size() && notes_[slot].used)
                ++slot;
        }
        if (slot >= notes_.size())
            notes_.resize(slot + 1);
        notes_[slot] = std::move(note);
        ++noteCount_;
    }
    rebuildSeries();
    refreshViews();
    if (untouchedSince) {
        // The project is as it was before that deletion, so an earlier one may be undone as cleanly.
        changes_ = deletion.changesBefore;
        setModified(deletion.modifiedBefore);
    } else {
        markModified();
    }
    updateCaption();
    emit undoChanged();
    emit seriesRestored(deletion.seriesCount);
    return deletion.seriesCount;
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

void gatherIntoSeries(SeriesRecord& s, RecordView r, std::int16_t cellIndex)
{
    SeriesEntry& e = s.entries[std::size_t(r.seriesPosition() - 1)];
    e.used = 1;
    e.cellIndex = cellIndex;
    e.value = r.resultValue();
    e.timeUs = r.measuredTimeUs();
    e.speed = r.measuredSpeed();
    if (!s.headerFilled) {
        s.measurementNumber = r.measurementNumber();
        const RecordDate date = decodeDate(r);
        s.day = std::uint8_t(date.day);
        s.month = std::uint8_t(date.month);
        s.year = std::uint8_t(date.year - 2000);
        s.hour = r.hour();
        s.minute = r.minute();
        s.second = r.second();
        s.materialName[0] = r.materialNameRu();
        s.materialName[1] = r.materialNameEn();
        s.workMode = r.workMode();
        s.sensorType = r.sensorType();
        s.quantity = r.quantity();
        s.unitIndex = r.unitIndex();
        s.crackMethod = r.crackMethod();
        s.baseMm = r.baseMm();
        s.coefficients = r.coefficients();
        s.headerFilled = 1;
    }
}

void ProjectStore::rebuildSeries()
{
    listsBuilt_ = false;
    series_.clear();
    if (cellCount_ == 0)
        return;

    // Occupied cells ordered by key, and within a key by store order: each run of equal keys is
    // one series, its first element the cell that gives the series' size.
    std::vector<std::pair<std::uint32_t, std::uint16_t>> order;
    order.reserve(cellCount_);
    for (std::size_t i = 0; i < cells_.size(); ++i)
        if (cells_[i])
            order.emplace_back(RecordView(cells_[i]->record).seriesKey(), std::uint16_t(i));
    std::sort(order.begin(), order.end());

    for (std::size_t begin = 0; begin < order.size();) {
        const std::uint32_t key = order[begin].first;
        std::size_t end = begin;
        while (end < order.size() && order[end].first == key)
            ++end;

        SeriesRecord& s = series_.emplace_back();
        s.seriesKey = key;
        s.seriesSize = RecordView(cells_[order[begin].second]->record).seriesSize();
        // 8-bit countdown: a stated size of 0 wraps and allows 256 cells.
        std::uint8_t remaining = s.seriesSize;
        std::uint16_t found = 0;
        for (std::size_t j = begin; j < end; ++j) {
            const std::uint16_t index = order[j].second;
            const RecordView r(cells_[index]->record);
            const int p = r.seriesPosition();
            if (p < 1 || p > int(kSeriesPositions))
                continue;
            ++found;
            gatherIntoSeries(s, r, std::int16_t(index));
            if (remaining-- == 1)
                break;
        }
        s.foundCount = found;
        s.used = 1;
        begin = end;
    }

    attachNotes();
    recomputeSeriesStatistics();
}

void ProjectStore::attachNotes()
{
    // Lowest note index in use per key.
    std::vector<std::pair<std::uint32_t, std::int16_t>> byKey;
    byKey.reserve(noteCount_);
    for (std::size_t i = 0; i < notes_.size(); ++i)
        if (notes_[i].used)
            byKey.emplace_back(notes_[i].seriesKey, std::int16_t(i));
    std::sort(byKey.begin(), byKey.end());

    std::size_t freeSlot = 0;
    for (SeriesRecord& s : series_) {
        const auto it = std::lower_bound(byKey.begin(), byKey.end(), std::pair(s.seriesKey, std::int16_t(-1)));
        if (it != byKey.end() && it->first == s.seriesKey) {
            s.noteIndex = it->second;
            continue;
        }
        while (freeSlot < notes_.size() && notes_[freeSlot].used)
            ++freeSlot;
        if (freeSlot == notes_.size()) {
            if (notes_.size() >= kStoreNoteCapacity) {
                s.noteIndex = -1;
                continue;
            }
            notes_.emplace_back();
        }
        SeriesNote& n = notes_[freeSlot];
        n.used = 1;
        n.seriesKey = s.seriesKey;
        n.text.clear();
        ++noteCount_;
        s.noteIndex = std::int16_t(freeSlot);
    }
}

void ProjectStore::recomputeSeriesStatistics()
{
    ultrik2::recomputeSeriesStatistics(series_, units_);
}

bool ProjectStore::selectUnit(std::uint8_t quantity, int index)
{
    if (quantity > kQuantityElasticModulus || index < 0 || index > 2)
        return false;
    if (units_.index[quantity] == std::uint8_t(index))
        return true;
    units_.index[quantity] = std::uint8_t(index);
    recomputeSeriesStatistics();
    emit unitsChanged(quantity);
    return true;
}

void ProjectStore::refreshViews()
{
    listsBuilt_ = false;
    for (TabList& list : tabLists_)
        list.seriesIndex.clear();
    for (std::size_t i = 0; i < series_.size(); ++i)
        if (series_[i].used)
            if (const auto tab = tabOfSeries(series_[i]))
                tabLists_[tabIndex(*tab)].seriesIndex.push_back(std::uint16_t(i));
    listsBuilt_ = true;
    updateCaption();
    emit viewsRefreshed();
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
    return index < 0 ? nullptr : &series_[std::size_t(index)];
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

const SeriesNote* ProjectStore::note(int index) const noexcept
{
    if (index < 0 || std::size_t(index) >= notes_.size() || !notes_[std::size_t(index)].used)
        return nullptr;
    return &notes_[std::size_t(index)];
}

const SeriesNote* ProjectStore::noteOfSeries(const SeriesRecord& series) const noexcept
{
    return note(series.noteIndex);
}

bool ProjectStore::placeNote(std::uint32_t key, QStringView text)
{
    if (std::size_t(text.size()) > kNoteMaxChars)
        return false;
    std::size_t slot = noteCount_ == notes_.size() ? notes_.size() : 0;
    while (slot < notes_.size() && notes_[slot].used)
        ++slot;
    if (slot == notes_.size()) {
        if (notes_.size() >= kStoreNoteCapacity)
            return false;
        notes_.emplace_back();
    }
    SeriesNote& n = notes_[slot];
    n.used = 1;
    n.seriesKey = key;
    n.text = text.toString();
    ++noteCount_;
    return true;
}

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
    QString& note = notes_[std::size_t(s->noteIndex)].text;
    if (note == text)
        return true;
    note = text.toString();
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

// --- Caption -------------------------------------------------------------------------------------

QString ProjectStore::captionText(Language language) const
{
    QString caption = textFor(Text::AppTitle, language);
    if (cellCount_ != 0) {
        caption += QStringLiteral(" - ") + textFor(Text::CaptionDevice, language) + QLatin1Char(' ')
                   + textFor(showsSignals() ? Text::CaptionModel22 : Text::CaptionModel21, language)
                   + QStringLiteral(" №") + formatDeviceNumber(instrument_.serial);
    }
    if (work_.hasFile) {
        caption += QStringLiteral(", ") + textFor(Text::CaptionFile, language) + QLatin1Char(' ')
                   + QFileInfo(work_.projectPath).completeBaseName();
    }
    return caption;
}

void ProjectStore::updateCaption()
{
    emit captionChanged();
}

} // namespace ultrik2
