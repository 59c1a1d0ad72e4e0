#include "ui/MaterialsCellDelegate.h"

#include "ui/ObjectNames.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace ultrik2 {

namespace names = ui::names;

namespace {
// Set on the editor by Enter: the next hand-over of its text is applied.
constexpr char kCommitEdit[] = "commitEdit";
constexpr char kColumn[] = "column";
} // namespace

MaterialsCellDelegate::MaterialsCellDelegate(MaterialPage page, QObject* parent)
    : QStyledItemDelegate(parent)
    , page_(page)
{
}

QWidget* MaterialsCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                             const QModelIndex& index) const
{
    auto* editor = new QLineEdit(parent);
    editor->setObjectName(QString::fromLatin1(names::materialsCellEditor));
    editor->setAlignment(Qt::AlignCenter);
    editor->setFrame(false);
    editor->setProperty(kColumn, index.column());
    editor->setProperty(kCommitEdit, false);
    return editor;
}

void MaterialsCellDelegate::setEditorData(QWidget* editor, const QModelIndex&) const
{
    // The editor always starts empty: a value is typed anew, never patched.
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && !line->property(kCommitEdit).toBool())
        line->clear();
}

void MaterialsCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line || !line->property(kCommitEdit).toBool())
        return;
    line->setProperty(kCommitEdit, false);
    model->setData(index, line->text(), Qt::EditRole);
}

void MaterialsCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem o(option);
    o.textElideMode = Qt::ElideRight;
    QStyledItemDelegate::paint(painter, o, index);
}

bool MaterialsCellDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QLineEdit*>(object);
    if (!editor)
        return QStyledItemDelegate::eventFilter(object, event);

    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            editor->setProperty(kCommitEdit, true);
            emit commitData(editor);
            emit closeEditor(editor, NoHint);
            return true;
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab: emit closeEditor(editor, NoHint); return true;
        case Qt::Key_Backspace: return false;
        default: break;
        }
        const QString text = key->text();
        if (text.isEmpty())
            return false; // cursor movement and the like
        const int column = editor->property(kColumn).toInt();
        // A key the column does not take, or one past its longest text, is dropped.
        return !acceptsKey(page_, column, int(editor->text().size()), text.front());
    }
    if (event->type() == QEvent::FocusOut) {
        // Leaving the editor any other way than with Enter drops what was typed.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            emit closeEditor(editor, NoHint);
        return false;
    }
    return false;
}

} // namespace ultrik2
