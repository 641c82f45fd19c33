/*
 * Drives a real MeasurementListPresenter and its side-bar view together, with no mock between
 * them, and checks both the spectra and what the widgets show. Tests add spectra through the
 * presenter, then act by way of widgets, list model or presenter calls. Signals are caught by
 * spies that live as long as the fixture, so a test clears them, or makes its own spy late, when
 * only later signals should count. Files go to temporary folders. Dialogs and menus block their
 * caller, so their answers are arranged before the call that opens them, while log entries are
 * written on another thread and have to be waited for.
 */
#include "support/GuiTestSupport.h"
#include "support/MeasurementTestSupport.h"

#include "TavrelCommon/Errors.h"
#include "TavrelFileFunctions/AtomicWrite.h"
#include "TavrelWidgets/ColourSpinBox.h"
#include "TavrelWidgets/SaveLineEdit.h"
#include "models/MeasurementList.h"
#include "models/SavedFilesLog.h"
#include "models/SavedScanFile.h"
#include "models/SpectrumFileReader.h"
#include "presenters/measurement_presenters/MeasurementListPresenter.h"
#include "presenters/measurement_presenters/TabSettings.h"
#include "views/measurement_views/DetailsView.h"
#include "views/measurement_views/MeasurementListView.h"

#include "support/TestSupport.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// The member order matters: the presenter is given the view's address and both spies are given the
// presenter's, so each must be declared after what it points to. Destruction then runs in reverse,
// and the view outlives its presenter.
struct List {
    MeasurementListSideBar view;
    MeasurementListPresenter handler{&view};
    QSignalSpy warnings{&handler, &MeasurementListPresenter::warning_signal};
    QSignalSpy types{&handler, &MeasurementListPresenter::type_signal};

    // The width the list last asked the plot to draw each spectrum's curve with.
    QHash<const Spectrum*, int> pen_widths;

    List() {
        view.show();
        QObject::connect(
            &handler, &MeasurementListPresenter::pen_signal,
            [this](const SpectrumPtr& spectrum, int width) { pen_widths[spectrum.get()] = width; });
    }
    // Gives 0 for a spectrum that no width was signalled for, because QHash::value() falls back to
    // a default int. A missing signal therefore fails a comparison with 2 or 4.
    int penWidth(const SpectrumPtr& spectrum) const { return pen_widths.value(spectrum.get()); }

    // Returns the same shared pointer it was given, so a test can create a spectrum inline and
    // still watch what the presenter later does to that object.
    SpectrumPtr add(const SpectrumPtr& spectrum) {
        handler.newSpectrum(spectrum);
        return spectrum;
    }
    QString rowText(int row) const { return handler.list_model->index(row).data().toString(); }
    void select(int row) { view.list_view->setCurrentIndex(handler.list_model->index(row)); }
    // Picks the entry of the measurement index in the details panel's reference box, as a user.
    void chooseReference(std::optional<int> index) {
        ReferenceComboBox* box = view.details_view->reference_box();
        // Row 0 is the "None" entry. Other rows are looked up with rowOf(), as a measurement index
        // is not a row: measurement 1 stands at row 2 when it is the only reference offered.
        const int row = index ? box->rowOf(*index) : 0;
        box->setCurrentIndex(row);
        // QComboBox emits activated() only for a user's choice, not for setCurrentIndex(), so the
        // signal has to be sent by hand for the choice to be handled as one.
        emit box->activated(row);
    }
    QStringList lastWarnings() const {
        QStringList texts;
        for (const auto& arguments : warnings)
            texts << arguments[0].toString();
        return texts;
    }
};

// The result is sorted by name, which the expected lists rely on. A numbered copy comes before the
// plain name, since the space in "x (2).csv" sorts before the dot in "x.csv". A link to an
// existing file is listed as a file too.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

TEST(MeasurementList, NewSpectrumIsSelectedAloneDrawnThickAndShownInDetails) {
    List list;
    const SpectrumPtr reference = list.add(makeSpectrum("Absorbance", 1, 400, 402, true));
    const SpectrumPtr sample = list.add(makeSpectrum("Absorbance", 2, 400, 402));
    EXPECT_EQ(list.rowText(0), "Absorbance 1 (Reference)");
    // Each new spectrum takes the selection from the one before. The reference was selected when
    // it was added, so its width of 2 below shows that it was thinned again when the sample took
    // over with 4.
    EXPECT_EQ(list.view.list_view->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(list.penWidth(reference), 2);
    EXPECT_EQ(list.penWidth(sample), 4);
    EXPECT_EQ(list.view.details_view->name_line->text(), "Absorbance 2");
    EXPECT_EQ(list.view.details_view->getReferenceBox(MeasurementKind::Absorbance)->rowOf(1),
              2); // the reference is offered

    QAbstractItemModel* table = list.view.data_table->model();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->headerData(1, Qt::Horizontal).toString(), "Absorbance");
    EXPECT_EQ(table->index(0, 0).data().toString(), "400.0");
    EXPECT_EQ(table->columnCount(), 2); // no reference: no sample and reference columns
    EXPECT_EQ(table->index(0, 1).data().toString(), "1000.0");

    list.select(0); // a reference has no reference of its own
    EXPECT_FALSE(list.view.details_view->getReferenceBox(MeasurementKind::Absorbance)->isEnabled());
    // The model is asked for again instead of reusing the earlier pointer, so the check does not
    // depend on the table keeping one model across selections. A reference's counts appear as
    // whole numbers, "1000", where the sample's value read "1000.0".
    EXPECT_EQ(list.view.data_table->model()->index(0, 1).data().toString(), "1000");
}

// Only the first kind's reference box stands in the details panel at first: another kind's is
// built when a reference of that kind is listed, offers it, is shown with its samples, and the
// user's choice in it reaches the sample.
TEST(MeasurementList, AnotherKindsReferenceBoxIsBuiltWhenNeededAndWorks) {
    List list;
    QStackedLayout* boxes = list.view.details_view->reference_box_layout;
    // This count is taken before anything is listed, so the second box found below can only come
    // from adding the Transmission spectra.
    EXPECT_EQ(boxes->count(), 1);
    const SpectrumPtr reference = list.add(makeSpectrum("Transmission", 1, 400, 402, true));
    const SpectrumPtr sample = list.add(makeSpectrum("Transmission", 2, 400, 402));
    EXPECT_EQ(boxes->count(), 2);
    ReferenceComboBox* box = list.view.details_view->reference_box();
    ASSERT_EQ(box, list.view.details_view->getReferenceBox(MeasurementKind::Transmission));
    EXPECT_EQ(boxes->currentWidget(), box);
    EXPECT_EQ(box->rowOf(1), 2);

    list.chooseReference(1);
    EXPECT_EQ(sample->reference, reference);
    EXPECT_EQ(box->currentData(), QVariant(1));
    // An unknown kind is refused with an exception and not given a box of its own, which is why
    // the count below is still two.
    EXPECT_THROW(list.view.details_view->getReferenceBox(QString("Brightness")), ValueError);
    EXPECT_EQ(boxes->count(), 2);
}

TEST(MeasurementList, EditsInTheDetailsReachTheSpectrumItsRowAndItsCurve) {
    List list;
    const SpectrumPtr reference = list.add(makeSpectrum("Transmission", 1, 400, 402, true));
    // Created after the spectrum was added, so that it counts only the edits made from here on.
    QSignalSpy updated(&list.handler, &MeasurementListPresenter::ref_updated_signal);
    // Showing the spectrum stores its colour in the panel's upper-case form.
    EXPECT_EQ(reference->colour, "#12AB34");

    SaveLineEdit* name = list.view.details_view->name_line;
    name->setFocus();
    // The surrounding spaces are trimmed on the way to the spectrum, so "  Blank  " is stored as
    // "Blank". The "(Reference)" in the row text belongs to the row and is not part of the stored
    // name.
    typeInto(name, "  Blank  ");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(reference->name, "Blank");
    EXPECT_EQ(list.rowText(0), "Blank (Reference)");

    // Adding the spectrum already recorded a width of 4. Without this clearing, the check below
    // would pass even if the colour change never asked for a redraw.
    list.pen_widths.clear();
    list.view.details_view->colour_widget->set_colour("#0000FF");
    EXPECT_EQ(reference->colour, "#0000FF");
    EXPECT_EQ(list.penWidth(reference), 4); // redrawn in the new colour
    // One update for the new name and one for the new colour: other spectra may be using this
    // reference, and both edits are signalled.
    EXPECT_EQ(updated.size(), 2);

    list.handler.notesChanged("pH 7");
    EXPECT_EQ(reference->notes, "pH 7");

    list.handler.nameChanged(""); // an empty name is ignored
    EXPECT_EQ(reference->name, "Blank");
}

TEST(MeasurementList, ReferenceChoiceGoesByTheEntrysDataAndRefusesMismatches) {
    List list;
    const SpectrumPtr named = makeSpectrum("Absorbance", 1, 400, 402, true, {2000, 2000, 2000});
    named->name = "Reference buffer"; // a name with "reference" in it is a valid choice
    list.add(named);
    // Wavelengths 400 to 401 give two points against the sample's three, so this one fails on
    // length. The next has three points but starts at 500, so it passes the length check and fails
    // on wavelengths.
    const SpectrumPtr shorter = list.add(makeSpectrum("Absorbance", 2, 400, 401, true));
    const SpectrumPtr shifted = list.add(makeSpectrum("Absorbance", 3, 500, 502, true));
    const SpectrumPtr sample =
        list.add(makeSpectrum("Absorbance", 4, 400, 402, false, {200, 2000, 20000}));

    list.chooseReference(1); // from the details panel's box, as the user picks it
    ASSERT_EQ(sample->reference, named);
    const QList<double> absorbance = sample->values;
    ASSERT_EQ(absorbance.size(), 3);
    // Absorbance is the base-10 logarithm of reference over sample. With a reference of 2000, the
    // counts 200, 2000 and 20000 give log10(10) = 1, log10(1) = 0 and log10(0.1) = -1, which is 1
    // - i.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(absorbance[i], 1.0 - i, 1e-12);

    struct Case {
        int index;
        QString warning;
    };
    // A valid reference is already set at this point, so each refusal must leave that choice in
    // place and put the box back on it, not fall back to "None". An empty warning text means that
    // no warning may be signalled.
    const Case refused[] = {
        {2, MeasurementListPresenter::LENGTH_WARNING},
        {3, MeasurementListPresenter::WAVELENGTH_WARNING},
        {4, MeasurementListPresenter::SELF_REFERENCE_WARNING},
        {99, {}}, // no longer listed: nothing changes
    };
    for (const Case& c : refused) {
        list.warnings.clear();
        // Called on the presenter directly, as an index such as 99 has no entry in the box that
        // could be picked.
        list.handler.referenceChanged(c.index);
        EXPECT_EQ(list.lastWarnings(), c.warning.isEmpty() ? QStringList() : QStringList{c.warning})
            << c.index;
        EXPECT_EQ(sample->reference, named) << c.index;
        EXPECT_EQ(
            list.view.details_view->getReferenceBox(MeasurementKind::Absorbance)->currentData(),
            QVariant(1))
            << c.index;
    }

    list.chooseReference(std::nullopt); // "None": the curve goes back to raw counts
    EXPECT_EQ(sample->reference, nullptr);
    // Compared exactly and not within a tolerance: the measured counts themselves must come back,
    // not counts worked back from the absorbance.
    EXPECT_EQ(sample->values, QList<double>({200, 2000, 20000}));
}

TEST(MeasurementList, CheckBoxesSetTheAxisTypeWhenTheCheckedSpectraAgree) {
    List list;
    list.add(makeSpectrum("Absorbance", 1, 400, 402));
    list.add(makeSpectrum("Absorbance", 2, 400, 402));
    list.add(makeSpectrum("Transmission", 3, 400, 402));
    QSignalSpy states(&list.handler, &MeasurementListPresenter::spectrum_state_signal);
    MeasurementList* model = list.handler.list_model;

    list.types.clear();
    // Every spectrum starts checked. Unchecking the Transmission one leaves two Absorbance
    // spectra, which agree, so exactly one type signal is due.
    model->setData(model->index(2), Qt::Unchecked, Qt::CheckStateRole);
    ASSERT_EQ(list.types.size(), 1);
    EXPECT_EQ(list.types[0][0].toString(), "Absorbance");
    EXPECT_EQ(states.size(), 1);

    list.add(makeSpectrum("Fluorescence Emission", 4, 400, 402));
    list.types.clear();
    // Rows 0 and 3 stay checked, Absorbance and Fluorescence Emission. As they disagree there is
    // no single axis type to announce.
    model->setData(model->index(1), Qt::Unchecked, Qt::CheckStateRole); // mixed types left
    EXPECT_EQ(list.types.size(), 0);

    list.handler.measurementTypeChanged("Absorbance"); // a scan hides the other types
    // Only row 0 is left. Row 3 is unchecked for its type, while row 1 stays unchecked although
    // its type matches: the change hides other types but does not show again what the user hid.
    EXPECT_EQ(model->getCheckedSpectra().size(), 1);
    EXPECT_EQ(model->index(3).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

namespace {

// Opens the view's context menu as a right-click does and picks its "Copy" entry.
void copyThroughContextMenu(QAbstractItemView* view) {
    // The timer is local to this function, so it can only fire while the emit at the end is still
    // running the menu's own event loop. Choosing the entry after that emit would be too late, as
    // control does not come back until the menu has closed.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Stopped before the key press, because handling that key may run events and a second
        // timeout must not act on the same menu.
        poll.stop();
        const QList<QAction*> entries = menu->actions();
        const auto copy = std::find_if(entries.begin(), entries.end(),
                                       [](QAction* entry) { return entry->text() == "Copy"; });
        // The timer has already stopped, so nothing else would close the menu. Without close()
        // here a missing entry would hang the test instead of failing it.
        if (copy == entries.end()) {
            ADD_FAILURE() << "the context menu has no Copy entry";
            menu->close();
            return;
        }
        menu->setActiveAction(*copy);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    poll.start(10);
    emit view->customContextMenuRequested(view->viewport()->rect().center());
}

void copyThroughKey(QAbstractItemView* view) {
    view->setFocus();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
}

} // namespace

TEST(MeasurementList, CopyKeyAndContextMenuBothCopyTheWholeSelection) {
    List list;
    for (int index = 1; index <= 3; ++index)
        list.add(makeSpectrum("Absorbance", index, 400, 402, index == 1));
    list.select(0); // the reference: wavelengths and counts in the data table
    QTableView* table = list.view.data_table;
    QAbstractItemModel* cells = table->model();
    QListView* entries = list.view.list_view;

    // The selection is kept as a function, not made once, because each case changes the selection
    // of a shared view and has to set it up again just before every copy.
    struct Case {
        const char* name;
        QAbstractItemView* view;
        std::function<void()> select;
        QString copied;
    };
    const Case cases[] = {
        {"two rows by two columns of the table", table,
         [&] {
             // The current cell, which the table alone would copy, is one of the four.
             table->setCurrentIndex(cells->index(1, 1));
             // Comes after setCurrentIndex(), which changes the selection itself. ClearAndSelect
             // then sets exactly the four cells and leaves the current cell where it is.
             table->selectionModel()->select(QItemSelection(cells->index(0, 0), cells->index(1, 1)),
                                             QItemSelectionModel::ClearAndSelect);
         },
         "400.0\t1000\n401.0\t1010"},
        {"two columns picked by their headers", table,
         [&] {
             table->clearSelection();
             // The right-hand column is picked first and the left-hand one added to it. The copied
             // text still has the wavelengths first, so columns follow their place in the table
             // and not the order of picking.
             table->selectColumn(1);
             table->selectionModel()->select(cells->index(0, 0), QItemSelectionModel::Select |
                                                                     QItemSelectionModel::Columns);
         },
         "400.0\t1000\n401.0\t1010\n402.0\t1020"},
        {"the first and last entries of the list", entries,
         [&] {
             // The second call uses Select without Clear, so row 0 stays selected while row 2
             // becomes current. The expected text has both and skips the unselected row between
             // them.
             entries->selectionModel()->select(list.handler.list_model->index(0),
                                               QItemSelectionModel::ClearAndSelect);
             entries->selectionModel()->setCurrentIndex(list.handler.list_model->index(2),
                                                        QItemSelectionModel::Select);
         },
         "Absorbance 1 (Reference)\nAbsorbance 3"},
    };
    for (const Case& c : cases) {
        for (const auto& [path, copy] :
             {std::pair<const char*, void (*)(QAbstractItemView*)>{"key", &copyThroughKey},
              {"context menu", &copyThroughContextMenu}}) {
            c.select();
            // Both ways of copying expect the same text. Without this reset, a context menu that
            // copied nothing would pass on what the key had left in the clipboard.
            QApplication::clipboard()->setText("before");
            copy(c.view);
            EXPECT_EQ(QApplication::clipboard()->text(), c.copied) << c.name << ", " << path;
        }
    }
}

TEST(MeasurementList, SavingWritesOneFilePerSpectrumAndNeverOverwritesAnother) {
    List list;
    const QString folder = test_support::temporaryFolder();
    const SpectrumPtr first = list.add(makeSpectrum("Absorbance", 1, 400, 402, true));
    const SpectrumPtr second = list.add(makeSpectrum("Absorbance", 2, 400, 402));
    second->name = first->name; // same name, same timestamp
    // The file name carries "(Reference)" as well as time and name, so this flag is needed to make
    // the two names collide. The second spectrum then has to take the " (2)" name.
    second->is_reference = true;
    EXPECT_TRUE(list.handler.hasUnsavedSpectra());

    EXPECT_TRUE(list.handler.saveSpectraData(QList<int>{1, 2}, folder));
    EXPECT_EQ(filesIn(folder), QStringList({"2024-05-01_14-03-07 Absorbance 1 (Reference) (2).csv",
                                            "2024-05-01_14-03-07 Absorbance 1 (Reference).csv"}));
    // The plain name is taken, but by this spectrum's own earlier file, so that file is replaced
    // and no " (3)" appears. The count below stays at two.
    EXPECT_TRUE(list.handler.saveSpectraData(QList<int>{1}, folder)); // its own file again
    EXPECT_EQ(filesIn(folder).size(), 2);
    EXPECT_FALSE(list.handler.hasUnsavedSpectra());

    // Never created, so the save fails. A failed save returns false and names the spectrum in one
    // warning.
    const QString removed = folder + "/gone";
    EXPECT_FALSE(list.handler.saveSpectraData(QList<int>{2}, removed));
    EXPECT_EQ(list.lastWarnings(),
              QStringList("The following spectra could not be saved due to an error: Absorbance "
                          "1.Please check that you have permission to write to the selected "
                          "directory.\nFor more information, please see the log file."));
}

TEST(MeasurementList, OnlyAFolderChosenInTheSaveDialogIsWhereTheNextOneStarts) {
    List list;
    list.handler.readSidebarConfig();
    const QString home = list.handler.last_dir;
    list.add(makeSpectrum("Absorbance", 1, 400, 402));

    // An auto-save's folder is not the user's choice.
    ASSERT_TRUE(list.handler.saveSpectraData(QList<int>{1}, test_support::temporaryFolder()));
    EXPECT_EQ(list.handler.last_dir, home);
    EXPECT_EQ(TabSettings().lastDir(), home);

    const QString chosen = test_support::temporaryFolder();
    test_support::ModalAnswerer answerer;
    // Queued before the save, since the dialog blocks inside saveSpectraData() and nothing after
    // that call could answer it.
    answerer.answerNext(test_support::choose_file(chosen));
    // The save without arguments works on the selected rows, so one has to be selected for the
    // dialog to open.
    list.select(0);
    ASSERT_TRUE(list.handler.saveSpectraData());
    EXPECT_EQ(filesIn(chosen).size(), 1);
    EXPECT_EQ(list.handler.last_dir, chosen);
    EXPECT_EQ(TabSettings().lastDir(), chosen);
}

TEST(MeasurementList, SavedSpectraAreRecordedInTheLogOfSavedFiles) {
    List list;
    const QString folder = test_support::temporaryFolder();
    const SpectrumPtr spectrum = list.add(makeSpectrum("Absorbance", 1, 400, 402));
    TavrelFluorometerDetails instrument;
    instrument.product_id = "SPF";
    instrument.serial_no = 4711;
    spectrum->instrument = instrument;
    ASSERT_TRUE(list.handler.saveSpectraData(QList<int>{1}, folder));
    const QString path = QDir(folder).filePath(spectrum_file_name(*spectrum));
    // The entry is written off the GUI thread.
    EXPECT_TRUE(test_support::waitUntil([&] {
        return saved_file_state(path, SavedFilesLog().latestEntries()) == SavedFileState::Unchanged;
    }));
    QJsonObject entry;
    // The log holds one JSON object per line, and the last line with this path wins, as each match
    // overwrites the one before. The empty piece after the final line break parses to an empty
    // object and matches nothing. If the log can't be opened the list is empty, entry stays empty
    // and the checks below fail.
    for (const QByteArray& line : [] {
             QFile log(SavedFilesLog::defaultPath());
             return log.open(QIODevice::ReadOnly) ? log.readAll().split('\n') : QList<QByteArray>();
         }())
        if (const QJsonObject object = QJsonDocument::fromJson(line).object();
            object["path"].toString() == path)
            entry = object;
    EXPECT_EQ(entry["instrument"].toObject()["serial_number"].toInt(), 4711);
    EXPECT_EQ(entry["settings"].toObject()["measurement_type"].toString(), "Absorbance");
    EXPECT_TRUE(list.warnings.isEmpty());

    // A log that cannot be written is reported; the file itself is saved.
    const QString blocked = QDir(folder).filePath("blocked");
    // Creates a plain file where the log path set below needs a folder. The folder can't be made,
    // so the log fails while the spectrum's own folder stays writable.
    QFile(blocked).open(QIODevice::WriteOnly);
    qputenv(SavedFilesLog::PATH_VARIABLE, (blocked + "/saved-files.jsonl").toUtf8());
    const QString other = test_support::temporaryFolder();
    EXPECT_TRUE(list.handler.saveSpectraData(QList<int>{1}, other));
    qunsetenv(SavedFilesLog::PATH_VARIABLE);
    EXPECT_EQ(filesIn(other), QStringList(spectrum_file_name(*spectrum)));
    // The log's failure is reported after the save has returned true, so it has to be waited for.
    // The wait is an ASSERT because the next check reads element 0 of the warnings.
    ASSERT_TRUE(test_support::waitUntil([&] { return list.warnings.size() == 1; }));
    EXPECT_TRUE(list.lastWarnings()[0].startsWith(
        "The following spectra were saved, but could not be recorded in the log of saved files: "
        "Absorbance 1.\nCould not create the folder of the saved-files log"))
        << list.lastWarnings()[0].toStdString();
}

// Another user's entry at a spectrum's file name is never replaced or written through; a spectrum
// saved again replaces only the file it wrote itself, while that is still the file it wrote.
TEST(MeasurementList, SavingNeverReplacesOrWritesThroughAnEntryItDidNotWrite) {
    List list;
    const QString folder = test_support::temporaryFolder();
    const QString elsewhere = test_support::temporaryFolder() + "/elsewhere.csv";
    // Left empty on purpose: a save that followed the link would give it content, so a size of 0
    // proves that it was not written through.
    QFile(elsewhere).open(QIODevice::WriteOnly);
    const SpectrumPtr spectrum = list.add(makeSpectrum("Absorbance", 1, 400, 402));
    const QString name = spectrum_file_name(*spectrum);
    const QString numbered = numbered_file_path(name, 2);
    ASSERT_TRUE(QFile::link(elsewhere, QDir(folder).filePath(name)));

    // The link already holds the plain name, so the spectrum goes to the " (2)" name. That becomes
    // the file it may replace on later saves.
    ASSERT_TRUE(list.handler.saveSpectraData(QList<int>{1}, folder));
    EXPECT_EQ(filesIn(folder), QStringList({numbered, name}));
    EXPECT_TRUE(QFileInfo(QDir(folder).filePath(name)).isSymLink());
    EXPECT_EQ(QFileInfo(elsewhere).size(), 0) << "the link's target is untouched";

    spectrum->notes = "edited";
    ASSERT_TRUE(list.handler.saveSpectraData(QList<int>{1}, folder));
    EXPECT_EQ(filesIn(folder).size(), 2) << "its own file is replaced";
    EXPECT_EQ(read_spectrum_file(QDir(folder).filePath(numbered))->notes, "edited");

    // Its file was swapped for a link: the next save takes a name of its own.
    ASSERT_TRUE(QFile::remove(QDir(folder).filePath(numbered)));
    ASSERT_TRUE(QFile::link(elsewhere, QDir(folder).filePath(numbered)));
    ASSERT_TRUE(list.handler.saveSpectraData(QList<int>{1}, folder));
    EXPECT_EQ(filesIn(folder), QStringList({numbered, numbered_file_path(name, 3), name}));
    EXPECT_EQ(QFileInfo(elsewhere).size(), 0);

    // A NUL in a name (a name set around the checks) fails the save; nothing is overwritten.
    spectrum->name = "Absorbance 1" + QString(QChar(0)) + "x";
    EXPECT_FALSE(list.handler.saveSpectraData(QList<int>{1}, folder));
    EXPECT_EQ(filesIn(folder).size(), 3);
    EXPECT_EQ(QFileInfo(elsewhere).size(), 0);
}

TEST(MeasurementList, NamesAndNotesWithControlCharactersAreRefusedWithAMessage) {
    List list;
    const SpectrumPtr spectrum = list.add(makeSpectrum("Absorbance", 1, 400, 402));
    // NUL is built from a QChar because a plain string literal would end at it. The other two
    // cases are a control character that looks like a space and an invisible one that changes text
    // direction.
    const std::pair<QString, QString> names[] = {
        {"a" + QString(QChar(0)) + "b", "the name holds the control character U+0000"},
        {"tab\tname", "the name holds the control character U+0009"},
        {"rtl" + QString(QChar(0x202E)), "the name holds the text-direction character U+202E"},
    };
    for (const auto& [name, problem] : names) {
        list.warnings.clear();
        list.handler.nameChanged(name);
        EXPECT_EQ(spectrum->name, "Absorbance 1");
        // The panel has to go back to the stored name as well, or it would show a name that the
        // spectrum does not have.
        EXPECT_EQ(list.view.details_view->name_line->text(), "Absorbance 1");
        EXPECT_EQ(list.lastWarnings(), QStringList("The name cannot be used: " + problem + "."));
    }
    list.warnings.clear();
    // Line breaks and tabs are allowed in notes, although a tab is refused in a name.
    list.handler.notesChanged("line one\n\tindented");
    EXPECT_EQ(spectrum->notes, "line one\n\tindented");
    EXPECT_TRUE(list.warnings.isEmpty());
    // The warnings are not cleared between these, so three refusals leave three warnings, and the
    // first belongs to the carriage return, U+000D.
    for (const QString& notes : {QString("cr\r"), QString("bell\a"), QString(QChar(0x2067))}) {
        list.handler.notesChanged(notes);
        EXPECT_EQ(spectrum->notes, "line one\n\tindented");
    }
    EXPECT_EQ(list.warnings.size(), 3);
    EXPECT_EQ(list.lastWarnings()[0],
              "The notes cannot be kept: the notes hold the control character U+000D.");
}

TEST(MeasurementList, SaveWithNothingSelectedAsksNothing) {
    List list;
    list.add(makeSpectrum("Absorbance", 1, 400, 402));
    // Adding a spectrum selects it, so the selection has to be emptied explicitly.
    list.view.list_view->clearSelection();
    list.view.list_tool_bar->save_action->trigger(); // a dialog here would block the test
    EXPECT_EQ(list.warnings.size(), 0);
}

TEST(MeasurementList, DeletingAfterYesRemovesRowsAndTheReferenceEntry) {
    List list;
    const SpectrumPtr reference = list.add(makeSpectrum("Absorbance", 1, 400, 402, true));
    const SpectrumPtr sample = list.add(makeSpectrum("Absorbance", 2, 400, 402));
    sample->reference = reference;
    QSignalSpy deleted(&list.handler, &MeasurementListPresenter::deleted_signal);

    list.select(0);
    test_support::ModalAnswerer answerer;
    answerer.answerNext(); // closing the question means No
    list.handler.deleteSpectra();
    EXPECT_EQ(list.handler.list_model->rowCount(), 2);

    answerer.answerNext("&Yes");
    list.handler.deleteSpectra();
    EXPECT_EQ(list.handler.list_model->rowCount(), 1);
    // One signal after two calls to deleteSpectra(): the question answered with No emitted none.
    ASSERT_EQ(deleted.size(), 1);
    // rowOf() gives -1 for an index the box does not list, so a deleted reference can no longer be
    // chosen, even though the sample's shared pointer keeps the spectrum itself alive.
    EXPECT_EQ(list.view.details_view->getReferenceBox(MeasurementKind::Absorbance)->rowOf(1), -1);
    EXPECT_EQ(sample->reference, reference); // a user of the reference keeps it
    EXPECT_EQ(list.handler.current_spectrum(), nullptr);
}

TEST(MeasurementList, DataTableShowsEveryHeaderWordAndEveryValueWholeInANarrowSidebar) {
    List list;
    list.view.resize(300, 700);
    const SpectrumPtr reference =
        list.add(makeSpectrum("Absorbance", 1, 400, 402, true, {2000, 2000, 2000}));
    const SpectrumPtr sample =
        list.add(makeSpectrum("Absorbance", 2, 400, 402, false, {1234, 20001, 3}));
    list.chooseReference(1); // long decimals: 0.20966..., -1.00002..., 2.82390...
    // Moving to the other row and back shows the sample again now that it has a reference. Its
    // table then has four columns instead of the two it has without one.
    list.select(0);
    list.select(1);
    QTableView* table = list.view.data_table;
    QAbstractItemModel* model = table->model();
    ASSERT_EQ(model->columnCount(), 4);
    const QFontMetrics header(table->horizontalHeader()->font());
    QStyleOptionViewItem option;
    // Gives the option the viewport's font and style state, so that the size hints below are
    // measured for the text as this table draws it.
    option.initFrom(table->viewport());
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString title = model->headerData(column, Qt::Horizontal).toString();
        const int width = table->columnWidth(column);
        // A header may wrap between words but not inside one, so the column only has to be as wide
        // as the longest word, not the whole title.
        for (const QString& word : title.split(' '))
            EXPECT_GE(width, header.horizontalAdvance(word)) << title.toStdString();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex cell = model->index(row, column);
            EXPECT_GE(width, table->itemDelegate()->sizeHint(option, cell).width())
                << cell.data().toString().toStdString();
        }
    }
    // Two-word headers take two lines.
    EXPECT_GE(table->horizontalHeader()->height(), 2 * header.lineSpacing());
}
