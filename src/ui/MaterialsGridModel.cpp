/*
 * Serves one page of the materials table to a Qt table view: each model row is one material, the
 * first three columns are its number and two names, and the remaining columns are the page's run
 * of coefficients. Every read goes straight to the session's table, so refresh() only has to
 * announce that all cells changed. An edit goes to the session, and the session's verdict is
 * passed to the report callback; that verdict also decides whether the cell is redrawn.
 */
#include "ui/MaterialsGridModel.h"

#include "core/materials/MaterialTable.h"

#include "core/instrument/MaterialsEditing.h"

#include <QLocale>

namespace ultrik2 {

namespace {

// These are the columns after the fixed ones. The description page has no grid of its own, so it
// gets none.
int coefficientCount(MaterialPage page)
{
    switch (page) {
    case MaterialPage::Strength: return 4;
    case MaterialPage::Density: return 3;
    case MaterialPage::ElasticModulus: return 2;
    case MaterialPage::SoundIndex: return 1;
    case MaterialPage::Description: break;
    }
    return 0;
}

// This is the slot in entry.coefficients where a page's coefficients start, and data() reads the
// slots after it in order. For example, the third density column reads index(B0) + 2. The
// description page falls to the strength start, but it has no coefficient columns to read.
std::size_t firstCoefficient(MaterialPage page)
{
    switch (page) {
    case MaterialPage::Density: return index(Coefficient::B0);
    case MaterialPage::ElasticModulus: return index(Coefficient::Gamma);
    case MaterialPage::SoundIndex: return index(Coefficient::K);
    default: return index(Coefficient::A0);
    }
}

// Materials 6..10 keep the instrument's strength coefficients, which the editor does not show.
bool hiddenCoefficient(MaterialPage page, int row)
{
    // Rows 6 through 10 inclusive are counted from 1, like materialRow(). Only their coefficient
    // cells come out blank; the number and the names still show.
    return page == MaterialPage::Strength && row >= 6 && row <= 10;
}

} // namespace

MaterialsGridModel::MaterialsGridModel(MaterialsEditing& session, MaterialPage page, const LanguageState& language,
                                       QObject* parent)
    : QAbstractTableModel(parent)
    , session_(session)
    , page_(page)
    , language_(language)
{
    // Only the elastic modulus headers change wording with the language, but the whole header row
    // is announced so the view reads it again.
    connect(&language_, &LanguageState::languageChanged, this,
            [this] { emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1); });
}

void MaterialsGridModel::refresh()
{
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int MaterialsGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(kMaterialCount);
}

int MaterialsGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kFirstCoefficientColumn + coefficientCount(page_);
}

QVariant MaterialsGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    // Centred alignment is given even before a table is loaded. Text comes only once the session
    // holds a table, so an unloaded session shows blank cells.
    if (role != Qt::DisplayRole || !session_.loaded())
        return {};
    const int row = materialRow(index);
    const MaterialEntry& entry = session_.table().entries[std::size_t(row - 1)];
    switch (index.column()) {
    case 0: return QString::number(row);
    case 1: return entry.nameRu;
    case 2: return entry.nameEn;
    default: break;
    }
    if (hiddenCoefficient(page_, row))
        return QString();
    const float value =
        entry.coefficients[firstCoefficient(page_) + std::size_t(index.column() - kFirstCoefficientColumn)];
    // The value is formatted with the decimal separator of the current default locale, so the same
    // value may read with a comma or a point.
    return materialCoefficientText(page_, value, QLocale().decimalPoint().front());
}

QVariant MaterialsGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The number and name headers read the same in both languages.
    switch (section) {
    case 0: return QStringLiteral("№");
    case 1: return QStringLiteral("Название материала");
    case 2: return QStringLiteral("Material name");
    default: break;
    }
    // Coefficient headers are numbered from 0: the first strength column reads A0 and the fourth
    // A3.
    const int i = section - kFirstCoefficientColumn;
    switch (page_) {
    case MaterialPage::Strength: return QStringLiteral("A%1").arg(i);
    case MaterialPage::Density: return QStringLiteral("B%1").arg(i);
    case MaterialPage::ElasticModulus:
        return textFor(i == 0 ? Text::CoefficientGamma : Text::CoefficientPhi, language_.language());
    case MaterialPage::SoundIndex: return QStringLiteral("K");
    case MaterialPage::Description: break;
    }
    return {};
}

Qt::ItemFlags MaterialsGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Cells that take no edit cannot even be selected.
    if (!session_.loaded() || !isEditableCell(page_, materialRow(index), index.column()))
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool MaterialsGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const QString text = value.toString();
    const MaterialEditOutcome outcome = session_.applyEdit(page_, materialRow(index), index.column(), text);
    // The report runs for every outcome, Stored included, which lets the editor clear its refusal
    // line after a stored edit.
    if (report_)
        report_(outcome, page_, text);
    // Returning false on a refusal leaves the session's old value in place for the view to show.
    if (outcome != MaterialEditOutcome::Stored)
        return false;
    emit dataChanged(index, index);
    return true;
}

} // namespace ultrik2
