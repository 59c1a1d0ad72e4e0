#pragma once
// Measurement records described by the few fields a test cares about, and a store filled with them
// through the archive import.

#include "core/project/MeasurementRecord.h"
#include "core/project/ProjectDocument.h"
#include "core/project/ProjectStore.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace ultrik2::test {

struct CellFields {
    std::uint32_t key = 1;
    std::uint8_t position = 1;
    std::uint8_t size = 1;
    std::uint8_t workMode = 0;
    std::uint8_t quantity = 0;
    std::uint8_t unit = 0;
    float value = 0.0f;
    float timeUs = 0.0f;
    float speed = 0.0f;
    std::function<void(RecordWriter&)> more = {}; // further fields
};

inline std::unique_ptr<MeasurementRecord> makeRecord(const CellFields& c)
{
    auto r = std::make_unique<MeasurementRecord>();
    RecordWriter w(*r);
    w.setSeriesKey(c.key)
        .setSeriesPosition(c.position)
        .setSeriesSize(c.size)
        .setWorkMode(c.workMode)
        .setQuantity(c.quantity)
        .setUnitIndex(c.unit)
        .setResultValue(c.value)
        .setMeasuredTimeUs(c.timeUs)
        .setMeasuredSpeed(c.speed)
        .setDate(5, 3, 2023)
        .setTime(9, 7, 45);
    if (c.more)
        c.more(w);
    return r;
}

struct Records {
    std::vector<std::unique_ptr<MeasurementRecord>> owned;
    std::vector<RecordView> views;
};

inline Records makeRecords(const std::vector<CellFields>& cellList)
{
    Records out;
    for (const CellFields& c : cellList) {
        out.owned.push_back(makeRecord(c));
        out.views.emplace_back(*out.owned.back());
    }
    return out;
}

// Imports the cells as an archive read of instrument (model, serial) would.
inline ImportResult importCellFields(ProjectStore& store, const std::vector<CellFields>& cellList,
                                     std::uint8_t model = 1, std::uint16_t serial = 123)
{
    const Records records = makeRecords(cellList);
    return store.importCells(records.views, InstrumentId::fromModelByte(model, serial));
}

// Takes a project in whole, as a load does: `records` in store order, the `notes` (key, text)
// placed before the series are given theirs, the cells of instrument (model, serial).
struct NoteFields {
    std::uint32_t key = 0;
    QString text;
};
inline bool openProject(ProjectStore& store, std::span<const RecordView> records,
                        const std::vector<NoteFields>& notes = {}, std::uint8_t model = 0, std::uint16_t serial = 0)
{
    ProjectDocument document;
    if (!document.placeCells(records))
        return false;
    for (const NoteFields& n : notes)
        if (!document.placeNote(n.key, n.text))
            return false;
    document.setInstrument(model, serial);
    store.openDocument(std::move(document));
    return true;
}

} // namespace ultrik2::test
