#pragma once
// What of the open project is on show, one object the windows share: the unit chosen for each
// quantity and the measurement whose signal is shown. The store holds the document and its series
// and knows nothing of either; this object follows the store's announcements, hands the store the
// units to build its series in, and announces to the views in turn, after its own state followed.

#include "core/project/MeasurementRecord.h"
#include "core/project/SeriesRecord.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace ultrik2 {

class ProjectStore;

class ProjectView : public QObject {
    Q_OBJECT
public:
    // The units a new or replaced project is shown in (those of the settings); unset, a reset
    // keeps the units as they are.
    using UnitsOnReset = std::function<UnitSelection()>;

    // Starts with the units the store's series are in and nothing on show.
    explicit ProjectView(ProjectStore& store, UnitsOnReset unitsOnReset = {}, QObject* parent = nullptr);
    ~ProjectView() override;

    const ProjectStore& store() const noexcept { return store_; }

    // --- Units ---------------------------------------------------------------------------------

    // Selected units of strength, density and elastic modulus.
    const UnitSelection& units() const noexcept { return units_; }
    // Selects unit `index` (0..2) of `quantity` (0..2); the store converts every series into it,
    // and unitsChanged() follows when the unit was another one. A unit is a setting of the
    // program, not part of the project, so the modified flag stays. Returns false, changing
    // nothing, for an index or quantity outside those ranges.
    bool selectUnit(std::uint8_t quantity, int index);

    // --- The measurement on show ---------------------------------------------------------------

    std::uint16_t signalCell() const noexcept { return signalCell_; }
    // The measurement on show; none before a signal was selected or once its cell was freed.
    std::optional<RecordView> recordOnShow() const noexcept;
    // 21,090 samples; positions past the decoded sampleCount read 0.
    std::span<const std::uint16_t> signalSamples() const noexcept { return signalSamples_; }
    // The cell at `position` (1..10) of result row `tableRow` of `tab` is decoded into
    // signalSamples and goes on show. Returns true when it did; false when the tab has no series,
    // the position holds no cell, the cell is already on show, or the project's model stores no
    // signals.
    bool selectSignal(ResultTab tab, int tableRow, int position);

signals:
    // The project was emptied or replaced: nothing is on show and the units are those a reset
    // returns to, set silently (no unitsChanged), since every view starts over from its stored
    // layout here.
    void viewsReset();
    // The series were rebuilt, a measurement on show whose cell was freed already forgotten.
    void viewsRefreshed();
    // Quantity `quantity` (0..2) has another unit; every value of it was converted.
    void unitsChanged(std::uint8_t quantity);

private:
    void onProjectReplaced();
    void onSeriesRebuilt();
    void forgetSignal() noexcept;

    ProjectStore& store_;
    UnitsOnReset unitsOnReset_;
    UnitSelection units_;
    std::uint16_t signalCell_ = kNoSignalCell;
    std::vector<std::uint16_t> signalSamples_;
};

} // namespace ultrik2
