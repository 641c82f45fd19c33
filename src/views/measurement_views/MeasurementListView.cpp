/*
 * Builds the sidebar beside the plot: the spectrum list with its own toolbar on top, and tabs for
 * details, data and settings below a splitter. What the user asks for leaves here as signals or
 * triggered actions, and no spectrum is changed in this code. Entries of the list's context menu
 * trigger the toolbar's actions, so both routes end in the same handler. Copying, by key or by
 * menu, goes out as copy_list_signal or copy_data_signal, and files dropped on the list go out as
 * local paths. The dialog helpers block until they are answered and return what was chosen.
 */
#include "MeasurementListView.h"

#include "TavrelWidgets/WidgetUtilities.h"

#include "DetailsView.h"
#include "PeakSearchDialog.h"
#include "RateWindowsView.h"
#include "TavrelWidgets/IconProvider.h"
#include "TavrelWidgets/WidgetUtilities.h"

#include <QDragEnterEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// These names serve the toolbar, its theme refresh and the list's context menu, so a changed icon
// shows in each of them.
const char* const SELECT_ALL_ICON = "mdi6.checkbox-multiple-marked";
const char* const DESELECT_ALL_ICON = "mdi6.checkbox-multiple-blank-outline";
const char* const SAVE_ICON = "mdi6.content-save";
const char* const DELETE_ICON = "mdi6.delete";

// Column headers that break between words: a long header ("Fluorescence Emission", "Reference
// Counts") asks only for the width of its longest word, one line per word.
class WordWrapHeader : public QHeaderView {
public:
    explicit WordWrapHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
        // The wrap flag lets a section paint its text on several lines. Without it, the narrow
        // widths worked out below would cut long headers off.
        setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    }

protected:
    // The base class measures the text on one line. Here the width of the whole text is swapped
    // for that of the widest word, and each further word adds a line. With a base size of 160 by
    // 24, a text 140 wide, a widest word of 90 and a line spacing of 16, a two-word header asks
    // for 110 by 40.
    QSize sectionSizeFromContents(int logicalIndex) const override {
        const QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
        // Without a model there is no header text to measure.
        if (!model())
            return size;
        const QString text =
            model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
        // Empty parts are skipped so that a double space does not count as an extra line.
        const QStringList words = text.split(' ', Qt::SkipEmptyParts);
        if (words.size() < 2)
            return size;
        const QFontMetrics metrics = fontMetrics();
        int widest = 0;
        for (const QString& word : words)
            widest = std::max(widest, metrics.horizontalAdvance(word));
        // Taking the text's width off the base width leaves the margins and whatever else the
        // style reserves, and these are kept.
        const int width = size.width() - metrics.horizontalAdvance(text) + widest;
        return {width, size.height() + int(words.size() - 1) * metrics.lineSpacing()};
    }
};

// Decimal values with six significant digits, as a spreadsheet shows them, so that a column of
// absorbances stays narrow; copying takes the full values from the model.
class DataDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Changes the text about to be painted and measured, after the base class has filled it in.
    // The column widths therefore follow the shortened text too.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // A point or an exponent marks a value worth shortening. A whole count such as 1234567 has
        // neither and stays as it is, where six digits would turn it into 1.23457e+06.
        if (index.column() == 0 || !option->text.contains(QRegularExpression("[.eE]")))
            return; // the wavelength keeps its one decimal; counts are whole
        bool number = false;
        // Text that holds an "e" but is no number fails to parse and is shown unchanged. A value
        // such as 0.123456789 becomes 0.123457.
        const double value = option->text.toDouble(&number);
        if (number)
            option->text = QString::number(value, 'g', 6);
    }
};
} // namespace

ListToolBar::ListToolBar(QWidget* parent) : QToolBar(parent) {
    // Otherwise a right click on the bar would open the main window's own menu, with which
    // toolbars can be hidden.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setWindowTitle(tr("Measurement list"));
    const auto add = [this](const char* icon, const QString& text, const QString& status) {
        QAction* action = addAction(make_icon(icon), text);
        action->setStatusTip(status);
        return action;
    };
    select_all_action = add(SELECT_ALL_ICON, tr("Select all measurements"),
                            tr("Select all measurements in the list"));
    deselect_all_action = add(DESELECT_ALL_ICON, tr("Deselect all measurements"),
                              tr("Deselect all measurements in the list"));
    addSeparator();
    save_action = add(SAVE_ICON, tr("Save selected measurements"),
                      tr("Save the data of the selected measurements"));
    delete_action = add(DELETE_ICON, tr("Delete"), tr("Delete the selected measurements"));
    addSeparator();
}

// The colour is handed over when an icon is made, so a change of theme needs new icons.
void ListToolBar::updateTheme() {
    const QColor colour = default_icon_colour();
    select_all_action->setIcon(make_icon(SELECT_ALL_ICON, colour));
    deselect_all_action->setIcon(make_icon(DESELECT_ALL_ICON, colour));
    save_action->setIcon(make_icon(SAVE_ICON, colour));
    delete_action->setIcon(make_icon(DELETE_ICON, colour));
}

namespace {
// The local files among the URLs of a drag, or none when it carries no local file.
QStringList localFiles(const QMimeData* data) {
    // A drag that mixes web addresses and files gives just the files. Null data gives an empty
    // list, which the handlers below take as a refusal.
    QStringList paths;
    if (data && data->hasUrls())
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
    return paths;
}
} // namespace

MeasurementListView::MeasurementListView(QWidget* parent) : QListView(parent) {
    // Drops arrive at the viewport, which hands them to the handlers below.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // Dropped files are reported without a row, so a mark between two rows would promise a
    // position that files_dropped does not carry.
    setDropIndicatorShown(false);
}

// The three drag handlers share one test and do not call the base class, which would decide by
// what the model accepts. A drag taken on entry is therefore also taken while it moves and when it
// is dropped.
void MeasurementListView::dragEnterEvent(QDragEnterEvent* event) {
    if (localFiles(event->mimeData()).isEmpty())
        return event->ignore();
    event->acceptProposedAction();
}

void MeasurementListView::dragMoveEvent(QDragMoveEvent* event) {
    if (localFiles(event->mimeData()).isEmpty())
        return event->ignore();
    event->acceptProposedAction();
}

void MeasurementListView::dropEvent(QDropEvent* event) {
    const QStringList paths = localFiles(event->mimeData());
    if (paths.isEmpty())
        return event->ignore();
    event->acceptProposedAction();
    emit files_dropped(paths);
}

// Both lists hold just the change, not the whole selection: with rows 1 and 2 selected, adding row
// 3 reports row 3 as selected and nothing as deselected. The selection model already holds the new
// state when the signal goes out, and the base class comes last so that the repaint can show what
// the slots changed.
void MeasurementListView::selectionChanged(const QItemSelection& selected,
                                           const QItemSelection& deselected) {
    emit selected_index_changed(selected.indexes(), deselected.indexes());
    QListView::selectionChanged(selected, deselected);
}

// Every widget is made in the parent it keeps: moving a widget styles its whole tree again.
MeasurementListSideBar::MeasurementListSideBar(QWidget* parent)
    : QGroupBox(parent), splitter(new QSplitter(Qt::Vertical, this)),
      find_peaks_action(new QAction(tr("Find Peaks…"), this)),
      copy_peaks_action(new QAction(tr("Copy Peaks"), this)),
      clear_peaks_action(new QAction(tr("Clear Peaks"), this)),
      export_action(new QAction(tr("Export as JCAMP-DX…"), this)) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);

    central_widget = new QMainWindow(splitter);
    // A QMainWindow makes itself a separate window even when it has a parent. This flag embeds it,
    // which lets the toolbar dock above the list inside the sidebar.
    central_widget->setWindowFlags(Qt::Widget);
    central_widget->setAccessibleName(tr("Measurement List"));
    list_tool_bar = new ListToolBar(central_widget);
    central_widget->addToolBar(Qt::TopToolBarArea, list_tool_bar);
    list_view = new MeasurementListView(central_widget);
    central_widget->setCentralWidget(list_view);
    list_view->setAlternatingRowColors(true);
    list_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_view->setContextMenuPolicy(Qt::CustomContextMenu);
    list_view->setAccessibleName(tr("Measurements"));
    splitter->addWidget(central_widget);

    tab_view = new QTabWidget(splitter);
    tab_view->setAccessibleName(tr("Measurement Details"));
    splitter->addWidget(tab_view);
    // The pages of the three tabs get this parent from the start, in keeping with the rule above
    // the constructor.
    QWidget* pages = tab_page_parent(tab_view);
    // The details and the rate windows under them scroll together.
    auto* details_scroll = new QScrollArea(pages);
    // The page follows the width of the scroll area, so that it scrolls when it is too tall
    // instead of keeping a fixed size.
    details_scroll->setWidgetResizable(true);
    details_scroll->setFrameShape(QFrame::NoFrame);
    auto* details_page = new QWidget(details_scroll->viewport());
    details_view = new DetailsView(details_page);
    rate_windows_view = new RateWindowsView(details_page);
    auto* details_layout = new QVBoxLayout(details_page);
    details_layout->setContentsMargins(0, 0, 0, 0);
    details_layout->addWidget(details_view);
    details_layout->addWidget(rate_windows_view);
    // Takes up the spare height, so that the details stay at the top when the rate windows are
    // hidden.
    details_layout->addStretch();
    details_scroll->setWidget(details_page);
    tab_view->addTab(details_scroll, tr("Details"));

    data_table = new QTableView(pages);
    data_table->setAlternatingRowColors(true);
    data_table->setContextMenuPolicy(Qt::CustomContextMenu);
    data_table->setAccessibleName(tr("Data"));
    // Every column as wide as its values and the longest word of its header, so that nothing is
    // cut off; a table wider than the sidebar scrolls.
    data_table->setHorizontalHeader(new WordWrapHeader(data_table));
    // A view does not own its delegate, so the table is made the delegate's parent and deletes it.
    data_table->setItemDelegate(new DataDelegate(data_table));
    // This mode takes the larger of the header's size, from WordWrapHeader, and the size of the
    // cells' text, from DataDelegate. The user cannot drag the column borders in it.
    data_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    data_table->horizontalHeader()->setStretchLastSection(true);
    tab_view->addTab(data_table, tr("Data"));
    settings_view = new SettingsView(pages);
    tab_view->addTab(settings_view, tr("Settings"));

    connect(list_view, &QListView::customContextMenuRequested, this,
            &MeasurementListSideBar::_listMenu);
    connect(data_table, &QTableView::customContextMenuRequested, this,
            &MeasurementListSideBar::_tableMenu);
    // The Copy key reaches the list and the table through this filter, which sends it the way
    // their context menus' Copy goes.
    data_table->installEventFilter(this);
    list_view->installEventFilter(this);
}

// The context menus need no refresh, since they are built anew in the current colour each time
// they open.
void MeasurementListSideBar::updateTheme() {
    list_tool_bar->updateTheme();
}

// No is the default button, so pressing Enter without reading deletes nothing. Closing the box
// counts as No as well.
bool MeasurementListSideBar::showDeleteConfirmation() {
    return QMessageBox::question(this, tr("Delete Measurements"),
                                 tr("Are you sure you want to delete the selected measurements? "
                                    "This action cannot be undone."),
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

// The last filter lets any file be picked, so the caller cannot rely on the ending of a returned
// path.
QStringList MeasurementListSideBar::showOpenDialog(const QString& starting_dir) {
    return QFileDialog::getOpenFileNames(
        this, tr("Open Spectra"), starting_dir,
        tr("Spectra (*.csv *.jdx *.dx *.jcamp);;CSV files (*.csv);;JCAMP-DX files (*.jdx *.dx "
           "*.jcamp);;All files (*)"));
}

// The search is read after the dialog was accepted. An accepted search with unchanged values is
// thus still told apart from a cancelled one.
std::optional<PeakSearch> MeasurementListSideBar::askPeakSearch(const PeakSearch& start) {
    PeakSearchDialog dialog(start, this);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.search();
}

QString MeasurementListSideBar::showExportDialog(const QString& suggested) {
    return QFileDialog::getSaveFileName(this, tr("Export as JCAMP-DX"), suggested,
                                        tr("JCAMP-DX files (*.jdx);;All files (*)"));
}

QString MeasurementListSideBar::showSaveDialog(const QString& starting_dir) {
    return QFileDialog::getExistingDirectory(this, tr("Save Plot Data"), starting_dir);
}

// Each call makes a new menu that belongs to the caller, who must keep it alive while it is open.
// The entries are actions of their own, so they can carry shorter texts and show keys without
// changing the toolbar's actions.
std::unique_ptr<QMenu> MeasurementListSideBar::makeListMenu() {
    auto owned = std::make_unique<QMenu>(this);
    QMenu& menu = *owned;
    const QColor colour = default_icon_colour();
    const auto add = [&](const char* icon, const QString& text, QKeySequence::StandardKey key,
                         QAction* target) {
        QAction* entry = menu.addAction(make_icon(icon, colour), text);
        entry->setShortcut(key);
        entry->setShortcutVisibleInContextMenu(true);
        connect(entry, &QAction::triggered, target, &QAction::trigger);
    };
    add(SELECT_ALL_ICON, tr("Select all"), QKeySequence::SelectAll,
        list_tool_bar->select_all_action);
    add(DESELECT_ALL_ICON, tr("Deselect all"), QKeySequence::Deselect,
        list_tool_bar->deselect_all_action);
    menu.addSeparator();
    _addCopyEntry(menu, &MeasurementListSideBar::copy_list_signal);
    add(SAVE_ICON, tr("Save"), QKeySequence::Save, list_tool_bar->save_action);
    add(DELETE_ICON, tr("Delete"), QKeySequence::Delete, list_tool_bar->delete_action);
    menu.addSeparator();
    // These actions stay the sidebar's property and are lent to the menu. They outlive it, and a
    // disabled one shows as disabled here too.
    menu.addActions({find_peaks_action, copy_peaks_action, clear_peaks_action});
    menu.addSeparator();
    menu.addAction(export_action);
    // The pointer turns null when the Process menu is destroyed, and the entry is then left out.
    // Adding the submenu does not pass on its ownership, so it survives this context menu.
    if (process_menu_) {
        menu.addSeparator();
        menu.addMenu(process_menu_);
    }
    return owned;
}

void MeasurementListSideBar::_listMenu(const QPoint& position) {
    // The requested position is relative to the viewport, not to the view with its frame. exec
    // returns when the menu has closed, and the temporary menu is deleted at the end of this
    // statement.
    makeListMenu()->exec(list_view->viewport()->mapToGlobal(position));
}

void MeasurementListSideBar::_tableMenu(const QPoint& position) {
    QMenu menu(this);
    _addCopyEntry(menu, &MeasurementListSideBar::copy_data_signal);
    menu.exec(data_table->viewport()->mapToGlobal(position));
}

// The signal comes in as a member pointer, so that one helper serves the list and the table.
// Triggering the entry emits that signal directly.
void MeasurementListSideBar::_addCopyEntry(QMenu& menu, void (MeasurementListSideBar::*copy)()) {
    QAction* entry =
        menu.addAction(make_icon("mdi6.content-copy", default_icon_colour()), tr("Copy"));
    entry->setShortcut(QKeySequence::Copy);
    entry->setShortcutVisibleInContextMenu(true);
    connect(entry, &QAction::triggered, this, copy);
}

bool MeasurementListSideBar::eventFilter(QObject* watched, QEvent* event) {
    // The type is tested first because the cast to QKeyEvent is valid for key events alone. Other
    // events go on to the views untouched.
    if (event->type() != QEvent::KeyPress ||
        !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy))
        return QGroupBox::eventFilter(watched, event);
    // The key is taken here: the views' own copy would replace the whole selection on the
    // clipboard with the current cell alone.
    if (watched == data_table) {
        emit copy_data_signal();
        return true;
    }
    if (watched == list_view) {
        emit copy_list_signal();
        return true;
    }
    return QGroupBox::eventFilter(watched, event);
}
