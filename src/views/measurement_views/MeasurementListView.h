#pragma once

#include "TavrelProcessing/PeakFinder.h"

#include <QGroupBox>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QToolBar>

#include <memory>
#include <optional>

class DetailsView;
class RateWindowsView;
class QMainWindow;
class QMenu;
class QSplitter;
class QTabWidget;
class QTableView;
class SettingsView;

// Select all, deselect all, save and delete for the spectrum list.
class ListToolBar : public QToolBar {
    Q_OBJECT

public:
    explicit ListToolBar(QWidget* parent = nullptr);
    void updateTheme();

    QAction* select_all_action;
    QAction* deselect_all_action;
    QAction* save_action;
    QAction* delete_action;
};

// The spectrum list. Reports every selection change before it repaints, and the files dropped
// on it.
class MeasurementListView : public QListView {
    Q_OBJECT

public:
    explicit MeasurementListView(QWidget* parent = nullptr);

signals:
    void selected_index_changed(const QModelIndexList& selected, const QModelIndexList& deselected);
    // Local files were dropped on the list, to be opened.
    void files_dropped(const QStringList& paths);

protected:
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// The right-hand side of the measurement tab: the spectrum list with its toolbar, and below a
// splitter the details, data and settings of the selected spectrum.
class MeasurementListSideBar : public QGroupBox {
    Q_OBJECT

public:
    explicit MeasurementListSideBar(QWidget* parent = nullptr);

    void updateTheme();
    bool showDeleteConfirmation();
    // The folder chosen, empty when cancelled.
    QString showSaveDialog(const QString& starting_dir);
    // The spectrum files chosen (CSV or JCAMP-DX), none when cancelled.
    QStringList showOpenDialog(const QString& starting_dir);
    // The search asked for, starting from `start`; none when cancelled.
    std::optional<PeakSearch> askPeakSearch(const PeakSearch& start);
    // The JCAMP-DX file to write, starting at `suggested`; empty when cancelled. The dialog asks
    // before an existing file is chosen.
    QString showExportDialog(const QString& suggested);
    // The menu of derived spectra (the menu bar's Process menu), offered in the list's context
    // menu too, with the very same entries.
    void setProcessMenu(QMenu* menu) { process_menu_ = menu; }
    // The list's context menu, as the right mouse button opens it.
    std::unique_ptr<QMenu> makeListMenu();

    QMainWindow* central_widget;
    ListToolBar* list_tool_bar;
    MeasurementListView* list_view;
    DetailsView* details_view;
    // Under the details, shown for a time trace only.
    RateWindowsView* rate_windows_view;
    QTableView* data_table;
    SettingsView* settings_view;
    QTabWidget* tab_view;
    QSplitter* splitter;
    // The list's menu entries for the peaks of the current spectrum (find, copy, clear) and for
    // exporting the selected spectra as JCAMP-DX.
    QAction* find_peaks_action;
    QAction* copy_peaks_action;
    QAction* clear_peaks_action;
    QAction* export_action;

signals:
    // The user asked to copy the selected cells of the data table (Copy key or context menu).
    void copy_data_signal();
    // The user asked to copy the selected entries of the spectrum list (Copy key or context
    // menu).
    void copy_list_signal();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _listMenu(const QPoint& position);
    void _tableMenu(const QPoint& position);
    // A "Copy" entry, showing the Copy key, that emits `copy`.
    void _addCopyEntry(QMenu& menu, void (MeasurementListSideBar::*copy)());

    QPointer<QMenu> process_menu_;
};
