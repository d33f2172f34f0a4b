/*
 * Provides the company list editor where the run's company years are set. CompanyModel shows a
 * transfer::CompanyList in four columns, of which only the year can be edited; it remembers the
 * last row whose year changed and marks the current row with an arrow in the vertical header.
 * YearDelegate edits a year through a validating line edit and turns Enter into an immediate
 * commit plus an enterPressed signal, on which CompanyGrid saves the edited row and moves on as
 * Tab would. SirketF hosts the grid with a single continue button and, however it closes, commits
 * any open edit and leaves the current row.
 */
#include "app/gui/SirketU.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "app/gui/Widgets.h"

namespace gui {

namespace {

// A bold copy of the application font; 0 keeps the application's size.
QFont boldFont(int pointSize = 0) {
    QFont f = QApplication::font();
    if (pointSize > 0) f.setPointSize(pointSize);
    f.setBold(true);
    return f;
}

// The explicit length means an embedded zero byte does not end the string.
QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

CompanyModel::CompanyModel(QObject* parent) : QAbstractTableModel(parent) {}

// The edited row and the current-row marker refer to rows of the old list, so both are cleared
// within the reset; a null list gives an empty grid.
void CompanyModel::setList(transfer::CompanyList* list) {
    beginResetModel();
    list_ = list;
    edited_.reset();
    current_ = -1;
    endResetModel();
}

int CompanyModel::rowCount(const QModelIndex& parent) const {
    // A flat table: a valid parent has no rows, and neither does a missing list.
    return parent.isValid() || !list_ ? 0 : static_cast<int>(list_->size());
}

int CompanyModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant CompanyModel::data(const QModelIndex& index, int role) const {
    // The row check keeps list_->row from being asked for a row beyond the list.
    if (!list_ || !index.isValid() || index.row() >= rowCount()) return {};
    const transfer::CompanyRow& r = list_->row(static_cast<std::size_t>(index.row()));
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        // A company with no year shows an empty cell, so the editor opens empty for it.
        case ColYear: return r.CYILI ? QString::number(*r.CYILI) : QString();
        case ColKisaAd: return fromUtf8(r.KISAAD);
        case ColKod: return fromUtf8(r.SIRKETKODU);
        case ColYol: return fromUtf8(r.DBYOLU);
        }
        return {};
    // Every cell is bold, whatever its column.
    case Qt::FontRole: return boldFont();
    case Qt::TextAlignmentRole:
        return index.column() == ColYear ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                         : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
    }
}

QVariant CompanyModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        // The current row shows a right-pointing triangle; every other row's header is blank.
        if (role == Qt::DisplayRole) return section == current_ ? QStringLiteral("\u25B8") : QString();
        if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignCenter);
        return {};
    }
    if (role == Qt::FontRole) return boldFont();
    if (role != Qt::DisplayRole) return {};
    switch (section) {
    case ColYear: return QStringLiteral("Çalışma Yılı");
    case ColKisaAd: return QStringLiteral("Kısa Adı");
    case ColKod: return QStringLiteral("Şirket Kodu");
    case ColYol: return QStringLiteral("Dizin Yolu");
    }
    return {};
}

Qt::ItemFlags CompanyModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the year column takes edits; the rest are read-only.
    if (index.column() == ColYear) f |= Qt::ItemIsEditable;
    return f;
}

bool CompanyModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!list_ || role != Qt::EditRole || !index.isValid() || index.column() != ColYear) return false;
    bool ok = false;
    // Example: " 2024 " trims to 2024 and is passed on; "20a4" sets ok false and is refused.
    const int year = value.toString().trimmed().toInt(&ok);
    // Not a whole number, or nothing: the cell refuses it and keeps its year.
    if (!ok || !list_->setYear(static_cast<std::size_t>(index.row()), year)) return false;
    // Only the last edited row is remembered; a year changed on a second row replaces the first.
    edited_ = index.row();
    emit dataChanged(index, index);
    return true;
}

void CompanyModel::setCurrentRow(int row) {
    if (row == current_) return;
    const int previous = current_;
    current_ = row;
    // Both the old and the new row headers repaint, so the marker moves; -1 or a row past the end
    // is skipped.
    for (int r : {previous, row})
        if (r >= 0 && r < rowCount()) emit headerDataChanged(Qt::Vertical, r, r);
}

void CompanyModel::saveEditedRow() {
    if (!list_ || !edited_) return;
    const int row = *edited_;
    // Cleared before refreshPath, so a repeated call with nothing newly edited does nothing.
    edited_.reset();
    list_->refreshPath(static_cast<std::size_t>(row));
    // Only the path cell of that row is announced, and so repainted.
    emit dataChanged(index(row, ColYol), index(row, ColYol));
}

bool CompanyModel::insertRows(int row, int count, const QModelIndex& parent) {
    // Rows can only be appended, and only while the list is being filled.
    if (!list_ || parent.isValid() || count <= 0 || row != rowCount() || list_->ListeYuklendi) return false;
    // The new rows are empty CompanyRow values added at the end.
    beginInsertRows(parent, row, row + count - 1);
    for (int i = 0; i < count; ++i) list_->insertRow(transfer::CompanyRow{});
    endInsertRows();
    return true;
}

bool CompanyModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (!list_ || parent.isValid() || count <= 0 || row < 0 || row + count > rowCount()) return false;
    // The list refuses every deletion; should it ever allow one, the grid is told afterwards.
    bool removed = false;
    // Rows are tried from last to first, so a deletion cannot shift the index of a row still to be
    // tried; deleteRow runs before the ||, so every row is tried even after one succeeds.
    for (int i = count - 1; i >= 0; --i) removed = list_->deleteRow(static_cast<std::size_t>(row + i)) || removed;
    if (removed) {
        // A full reset rather than row-removal signals, since which of the rows went is not
        // tracked.
        beginResetModel();
        edited_.reset();
        endResetModel();
    }
    return removed;
}

QValidator::State YearValidator::validate(QString& input, int&) const {
    const QString t = input.trimmed();
    // Intermediate lets typing start from an empty cell or a minus sign, while hasAcceptableInput
    // stays false.
    if (t.isEmpty() || t == QLatin1String("-")) return Intermediate;  // not yet a year: the old one stays
    for (qsizetype i = 0; i < t.size(); ++i)
        if (!t[i].isDigit() && !(i == 0 && t[i] == QLatin1Char('-'))) return Invalid;
    bool ok = false;
    t.toInt(&ok);
    // Example: "99999999999" is all digits but does not fit toInt, so it is Invalid.
    return ok ? Acceptable : Invalid;  // beyond a 32-bit whole number
}

QWidget* YearDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
    auto* e = new QLineEdit(parent);
    e->setFont(boldFont());
    e->setValidator(new YearValidator(e));
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setFrame(false);
    // The editor made last is remembered, so CompanyGrid::commitPending can reach it through
    // currentEditor().
    editor_ = e;
    return e;
}

void YearDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* e = qobject_cast<QLineEdit*>(editor)) e->setText(index.data(Qt::EditRole).toString());
}

void YearDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    auto* e = qobject_cast<QLineEdit*>(editor);
    if (!e || !e->hasAcceptableInput()) return;  // an empty cell or a lone "-" is not a year: the old value stays
    model->setData(index, e->text(), Qt::EditRole);
}

bool YearDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Commit now rather than queued, so that the grid's Enter sees the new year.
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            // enterPressed is connected to CompanyGrid::enter, which then finds the year already
            // committed and the row recorded as edited.
            emit enterPressed();
            // Returning true keeps this Enter from reaching the grid as well, so enter() runs once
            // for it.
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

CompanyGrid::CompanyGrid(QWidget* parent) : QTableView(parent), delegate_(new YearDelegate(this)) {
    setItemDelegateForColumn(CompanyModel::ColYear, delegate_);
    // Tab moves between cells instead of leaving the grid; enter() relies on this to step to the
    // next cell.
    setTabKeyNavigation(true);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Any key starts editing, but only in the year column, the only editable one.
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setShowGrid(true);
    setWordWrap(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setFont(boldFont());
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A narrow header, just wide enough for the current-row marker.
    verticalHeader()->setFixedWidth(12);
    // Row height follows the font, with 6 pixels to spare.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    connect(delegate_, &YearDelegate::enterPressed, this, &CompanyGrid::enter);
}

void CompanyGrid::setCompanyModel(CompanyModel* model) {
    model_ = model;
    setModel(model);
    setColumnWidth(CompanyModel::ColYear, 74);
    setColumnWidth(CompanyModel::ColKisaAd, 149);
    setColumnWidth(CompanyModel::ColKod, 95);
    setColumnWidth(CompanyModel::ColYol, 260);
}

void CompanyGrid::commitPending() {
    // Only while a cell editor is open; otherwise there is nothing to commit.
    if (state() != QAbstractItemView::EditingState) return;
    if (QWidget* editor = delegate_->currentEditor()) {
        // The same commit as Enter, but without enterPressed, so the row's path is not refreshed
        // here.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void CompanyGrid::enter() {
    // The path is refreshed only when the edited row is the current row; an edit on a row already
    // left is not saved here.
    if (model_ && model_->editedRow() && *model_->editedRow() == currentIndex().row()) model_->saveEditedRow();
    // On to the next cell, as Tab would.
    QWidget* target = QApplication::focusWidget();
    // Tab goes to the focused widget when it is the grid or inside it, such as the cell editor;
    // otherwise to the grid itself.
    if (!target || (target != this && !isAncestorOf(target))) target = this;
    // Posted, not sent, so Tab arrives after the editor has closed; Enter on row 2's year then
    // moves to row 2's short-name cell.
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
}

void CompanyGrid::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        enter();
        // The view still gets Enter before it is marked accepted.
        QTableView::keyPressEvent(event);
        event->accept();  // not the dialog's: Enter must not close it
        return;
    case Qt::Key_Insert:
        // No new row: the list is loaded.
        if (model_) model_->insertRows(model_->rowCount(), 1);
        event->accept();
        return;
    case Qt::Key_Delete:
        // Only Ctrl+Delete asks for a deletion; a plain Delete is swallowed.
        if (model_ && (event->modifiers() & Qt::ControlModifier) && currentIndex().isValid())
            model_->removeRows(currentIndex().row(), 1);
        event->accept();
        return;
    case Qt::Key_Down:
        // Moving down past the last row would append one: refused with the rest.
        if (model_ && currentIndex().row() == model_->rowCount() - 1) {
            model_->insertRows(model_->rowCount(), 1);
            event->accept();
            return;
        }
        break;
    default: break;
    }
    QTableView::keyPressEvent(event);
}

void CompanyGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Leaving a row saves it as it stands; its path is refreshed only by Enter.
    if (model_ && current.row() != previous.row()) model_->leaveRow();
    // With no current index the row is -1, which clears the marker.
    if (model_) model_->setCurrentRow(current.row());
    QTableView::currentChanged(current, previous);
}

SirketF::SirketF(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      model_(new CompanyModel(this)) {
    setObjectName(QStringLiteral("SirketF"));
    setWindowTitle(QStringLiteral("SirketF"));
    setFixedSize(640, 336);
    setModal(true);

    auto* top = new QLabel(QStringLiteral("Şirket Aktarımı"), this);
    top->setObjectName(QStringLiteral("Panel1"));
    top->setGeometry(0, 0, 640, 41);
    top->setAlignment(Qt::AlignCenter);
    top->setFont(boldFont(12));
    top->setFrameStyle(QFrame::Panel | QFrame::Raised);
    top->setStyleSheet(QStringLiteral("QLabel { color: red; }"));

    auto* listLabel = new QLabel(QStringLiteral("Şirket Listesi"), this);
    listLabel->setObjectName(QStringLiteral("Label1"));
    listLabel->setFont(boldFont());
    listLabel->move(8, 48);
    listLabel->adjustSize();

    grid_ = new CompanyGrid(this);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    grid_->setGeometry(8, 64, 617, 201);
    grid_->setCompanyModel(model_);

    continue_ = new FlatButton(QStringLiteral("Upgrade İşlemine Devam Et"), QColor(0, 128, 255),
                               FlatButton::Hover::Edge, this);
    continue_->setObjectName(QStringLiteral("Devam"));
    QFont bf(QStringLiteral("Arial"), 10);
    bf.setBold(true);
    continue_->setFont(bf);
    continue_->setGeometry(208, 272, 225, 30);
    continue_->setAutoDefault(false);
    // Neither default nor auto-default, so Enter reaches keyPressEvent, where pressFocusedButton
    // decides.
    continue_->setDefault(false);
    connect(continue_, &QPushButton::clicked, this, &QDialog::accept);

    auto* note = new QLabel(
        QStringLiteral(" Not : Selvanto 5 Şirket sistemi Şirket + Yıl sistemine bağlı çalıştığı için Mirkado 4 "
                       "veya Kobaltin dan upgradde şirket yol sistemini değiştirebilirsiniz..."),
        this);
    note->setObjectName(QStringLiteral("Not"));
    // The note fills the bottom 26 pixels, from y 310.
    note->setGeometry(0, 336 - 26, 640, 26);
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    note->setFont(boldFont());
    note->setStyleSheet(QStringLiteral("QLabel { color: red; }"));

    // Tab inside the grid moves between cells, so this order applies only where the grid lets
    // focus leave.
    setTabOrder(grid_, continue_);
}

void SirketF::setList(transfer::CompanyList* list) { model_->setList(list); }

void SirketF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    centreOnScreen(this);
    // On each show the first row's year cell becomes current, so typing edits a year at once; an
    // empty list leaves no current cell.
    if (model_->rowCount() > 0) grid_->setCurrentIndex(model_->index(0, CompanyModel::ColYear));
    grid_->setFocus(Qt::OtherFocusReason);
}

void SirketF::keyPressEvent(QKeyEvent* event) {
    // Enter on the focused button continues, as the button says.
    if (pressFocusedButton(this, event)) return;
    // No cancel: Esc closes nothing here (in the grid it undoes a cell edit).
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    // Swallowing these keeps QDialog from rejecting on Esc or pressing a default button on Enter;
    // the dialog is left only by its button or the title bar's close.
    case Qt::Key_Enter: event->accept(); return;
    default: QDialog::keyPressEvent(event);
    }
}

void SirketF::done(int result) {
    // However the dialog is left, a year typed but not confirmed counts.
    grid_->commitPending();
    model_->leaveRow();
    QDialog::done(result);
}

}  // namespace gui
