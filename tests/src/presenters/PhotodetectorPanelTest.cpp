/*
 * Tests the photodetector panel from incoming counts to saved files. Counts enter through
 * receiveData and are held in a buffer of limited length; the curve and read-outs catch up when a
 * frame is drawn, so the helpers call flushPlot before reading them. Clearing and saving open
 * modal dialogs, for which the answers are queued before the button is clicked, because the click
 * does not return until the dialog is done. Save results come back as presenter signals caught by
 * spies, and the record of a saved file is written on another thread, so those checks wait for it.
 */
#include "support/GuiTestSupport.h"

#include "models/SavedFilesLog.h"
#include "presenters/control_presenters/PhotodetectorPresenter.h"
#include "views/control_views/photodetector_views/PhotodetectorView.h"

#include "support/TestSupport.h"

#include "TavrelPlotWidgets/InfiniteLine.h"
#include "TavrelPlotWidgets/PlotCurve.h"
#include "TavrelPlotWidgets/RollingSeries.h"
#include "TavrelPlotWidgets/SingleYPlot.h"
#include "TavrelWidgets/BoundedSpinBox.h"
#include "TavrelWidgets/CheckableControlButton.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class PhotodetectorPanel : public testing::Test {
protected:
    PhotodetectorPanel() : view(1), presenter(&view) {}

    void receive(std::initializer_list<int> counts) {
        for (const int count : counts)
            presenter.receiveData(count);
    }
    // What a read-out shows once the frame that follows the counts has been drawn.
    int lcd(CountLCD* readout) {
        presenter.flushPlot();
        // The cast drops the fraction, so a read-out of 7.9 is compared as 7.
        return static_cast<int>(readout->value());
    }
    // The curve's points: x, or y when `y`.
    QVector<double> plotted(bool y = true) {
        // Flushed first, or the series could still hold the points of an earlier frame.
        presenter.flushPlot();
        const RollingSeries& series = *view.plot_widget->dataCurve()->series();
        QVector<double> values;
        for (std::size_t i = 0; i < series.size(); ++i)
            values.append(y ? series.y(i) : series.x(i));
        return values;
    }
    // Saves through the dialog, choosing `name` in `folder` with the filter that mentions `type`.
    void saveAs(const QString& folder, const QString& name, const QString& type) {
        // Anything but the file dialog is unexpected here; it is closed rather than left to hang.
        test_support::ModalAnswerer answerer([](QWidget* other) { other->close(); });
        QString title;
        // Prepared here and called inside the answer below, so that the title is noted while the
        // dialog is still open.
        const test_support::ModalAnswer choose =
            test_support::choose_file(QDir(folder).filePath(name), type);
        answerer.answerNext([&](QWidget* dialog) {
            title = dialog->windowTitle();
            choose(dialog);
        });
        view.plot_control->save_button->click();
        // Exactly one dialog may appear during the save. The texts of the dialogs met are printed
        // on failure, to show which unexpected one turned up.
        EXPECT_EQ(answerer.answered(), 1) << answerer.texts.join("; ").toStdString();
        EXPECT_EQ(title, "Save Plot Data");
    }

    PhotodetectorWidget view;
    PhotodetectorPresenter presenter;
};

} // namespace

TEST_F(PhotodetectorPanel, ReadoutsFollowTheHeldCounts) {
    receive({7});
    EXPECT_EQ(lcd(view.data_display->measure_lcd), 7);
    EXPECT_EQ(lcd(view.data_display->max_lcd), 7);
    EXPECT_EQ(lcd(view.data_display->min_lcd), 7);

    view.plot_control->data_points_box->setValue(10);
    // setValue does not emit editingFinished, so the test emits it by hand, as leaving the field
    // or pressing Enter would.
    emit view.plot_control->data_points_box->editingFinished();
    // The 7 and the 9 drop out of a buffer of ten.
    receive({9, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3});
    EXPECT_EQ(lcd(view.data_display->measure_lcd), 3);
    // The maximum falls back from 9 to 3 once the 9 has left the buffer, so it describes the
    // counts still held and is no running record.
    EXPECT_EQ(lcd(view.data_display->max_lcd), 3);
    EXPECT_EQ(lcd(view.data_display->min_lcd), 1);
    EXPECT_EQ(plotted(), QVector<double>({1, 1, 1, 1, 1, 1, 1, 1, 1, 3}));
    // Positions are numbered within the buffer: after twelve counts the oldest one held is still
    // at x = 1, not 3.
    EXPECT_EQ(plotted(false).mid(0, 3), QVector<double>({1, 2, 3}));
}

TEST_F(PhotodetectorPanel, ShrinkingTheBufferShowsOnlyWithTheNextCount) {
    for (int i = 0; i < 500; ++i)
        presenter.receiveData(i);
    EXPECT_EQ(plotted().size(), 500);
    view.plot_control->data_points_box->setValue(10);
    emit view.plot_control->data_points_box->editingFinished();
    // The new length is accepted at once, but the 500 counts already held are not trimmed until
    // another arrives; until then the minimum is still 0.
    EXPECT_EQ(presenter.data_length(), 10);
    EXPECT_EQ(plotted().size(), 500);
    EXPECT_EQ(lcd(view.data_display->min_lcd), 0);
    presenter.receiveData(1000);
    // The 1000 is the 501st count; the last ten are kept, nine old ones from 491 to 499 and the
    // new one.
    EXPECT_EQ(plotted(), QVector<double>({491, 492, 493, 494, 495, 496, 497, 498, 499, 1000}));
    EXPECT_EQ(lcd(view.data_display->min_lcd), 491);
}

TEST_F(PhotodetectorPanel, CursorSnapsToTheHeldPointOnItsRight) {
    struct Case {
        const char* name;
        double x, y;
        double expected_x, expected_y;
    };
    presenter.flushPlot();
    // With no counts held the cross-hair follows the cursor.
    presenter.newCursorPosition({3.7, 55.5});
    EXPECT_EQ(view.plot_widget->vLine()->pos(), 3.7);
    receive({10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
    // With ten points at x = 1 to 10, a cursor at 3.7 goes to the point at 4, whose count is 40.
    // Outside the held range, at 0.5 or 10.2, the cross-hair stays with the cursor. Exactly on a
    // point counts as being past it: 1.0 gives the point at 2, count 20.
    for (const Case& c : {Case{"between3and4", 3.7, 1, 4, 40}, Case{"beforeFirst", 0.5, 5, 0.5, 5},
                          Case{"pastLast", 10.2, 7.9, 10.2, 7.9}, Case{"onFirst", 1.0, 3, 2, 20}}) {
        presenter.newCursorPosition({c.x, c.y});
        EXPECT_EQ(view.plot_widget->vLine()->pos(), c.expected_x) << c.name;
        EXPECT_EQ(view.plot_widget->hLine()->pos(), c.expected_y) << c.name;
        EXPECT_EQ(lcd(view.data_display->cursor_lcd), static_cast<int>(c.expected_y)) << c.name;
    }
}

TEST_F(PhotodetectorPanel, ClearingAsksFirstAndOnlyWhenThereIsData) {
    test_support::ModalAnswerer modals;
    // A trap for a dialog that should not come: if one opened it would be closed and counted, and
    // the check for 0 answers would fail.
    modals.answerNext([](QWidget* dialog) { dialog->close(); });
    view.plot_control->clear_button->click();
    QApplication::processEvents();
    EXPECT_EQ(modals.answered(), 0) << "no question without data";
    // The unused answer is taken back, otherwise the question asked below would receive it in
    // place of its own.
    modals.withdraw();

    receive({5, 6});
    modals.answerNext([](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Are you sure you want to clear the data?");
        // No is the default, so pressing Enter by reflex keeps the data. The cast is there because
        // defaultButton() and button() return different pointer types.
        EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()),
                  box->button(QMessageBox::No));
        box->button(QMessageBox::No)->click();
    });
    view.plot_control->clear_button->click();
    EXPECT_EQ(modals.answered(), 1);
    EXPECT_EQ(presenter.signal_data().size(), 2u);

    modals.answerNext([](QWidget* dialog) {
        qobject_cast<QMessageBox*>(dialog)->button(QMessageBox::Yes)->click();
    });
    view.plot_control->clear_button->click();
    EXPECT_EQ(presenter.signal_data().size(), 0u);
    EXPECT_EQ(plotted().size(), 0);
    EXPECT_EQ(lcd(view.data_display->max_lcd), 0);
    // After clearing, the read-out shows 0 while the stored maximum returns to its sentinel, which
    // marks that no count has been seen.
    EXPECT_EQ(presenter.max_count(), PhotodetectorPresenter::MAX_SENTINEL);
    receive({4});
    // The first count after clearing becomes the minimum. Had the displayed 0 been kept as a real
    // count, this would read 0 and not 4.
    EXPECT_EQ(lcd(view.data_display->min_lcd), 4);
}

TEST_F(PhotodetectorPanel, SavesCountsAsCsvOrTabTextWithTheFilterSuffix) {
    const QString folder = test_support::temporaryFolder();
    presenter.set_last_dir(folder);
    QSignalSpy messages(&presenter, &PhotodetectorPresenter::message_signal);
    receive({12, 7, 30});

    saveAs(folder, "a.csv", "*.csv");
    // The CSV form ends its lines with CR LF, the tab text below with LF alone, so the files are
    // compared byte for byte.
    EXPECT_EQ(test_support::fileContents(folder + "/a.csv"), QByteArray("12\r\n7\r\n30\r\n"));
    // A name without a suffix takes the chosen filter's.
    saveAs(folder, "counts", "*.txt");
    EXPECT_EQ(test_support::fileContents(folder + "/counts.txt"), QByteArray("12\n7\n30\n"));
    ASSERT_EQ(messages.size(), 2);
    // One message per save, and it names the file actually written, with the added suffix, not the
    // name as typed.
    EXPECT_EQ(messages[1][0].toString(), "Data saved to " + folder + "/counts.txt");
    EXPECT_EQ(presenter.last_dir(), folder);
}

// The file dialog asks before replacing the name as typed; the suffix added afterwards names
// another file, so that file is asked about too, and kept on No.
TEST_F(PhotodetectorPanel, ASuffixAddedToTheChosenNameAsksBeforeReplacingThatFile) {
    const QString folder = test_support::temporaryFolder();
    presenter.set_last_dir(folder);
    receive({4, 2});
    {
        // The inner scope closes the file through its destructor, so "kept" is on disk before the
        // panel looks at it.
        QFile earlier(folder + "/counts.txt");
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("kept");
    }
    // The order matters: No must leave the earlier contents, and Yes then replaces them. The other
    // way round, the file would already be overwritten when No is tried.
    for (const auto& [button, expected] :
         {std::pair<QString, QByteArray>{"No", "kept"}, {"Yes", "4\n2\n"}}) {
        SCOPED_TRACE(button.toStdString());
        test_support::ModalAnswerer answerer([](QWidget* other) { other->close(); });
        // Two dialogs follow one click. The file dialog finds no file called "counts" and asks
        // nothing; the question about counts.txt comes afterwards and gets the button's answer.
        answerer.answerNext(test_support::choose_file(folder + "/counts", "*.txt"));
        answerer.answerNext(button);
        view.plot_control->save_button->click();
        EXPECT_EQ(answerer.answered(), 2) << answerer.texts.join("; ").toStdString();
        EXPECT_EQ(test_support::fileContents(folder + "/counts.txt"), expected);
    }
}

TEST_F(PhotodetectorPanel, AFailedSaveIsReportedNotPassedOffAsSuccess) {
    // No file can be made in a folder that does not exist, whoever runs the test. (Not a system
    // folder such as /proc: the file dialog would sniff its files, and some never answer.)
    const QString refused = test_support::temporaryFolder() + "/missing";
    presenter.set_last_dir(refused);
    QSignalSpy failures(&presenter, &PhotodetectorPresenter::save_failed_signal);
    QSignalSpy messages(&presenter, &PhotodetectorPresenter::message_signal);
    receive({1, 2});
    saveAs(refused, "x.csv", "*.csv");
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0][0].toString(), "Error saving data to " + refused + "/x.csv");
    ASSERT_EQ(messages.size(), 1);
    // A failed save reaches both signals with the same text, and since this is the only message,
    // no "Data saved" went out beside it.
    EXPECT_EQ(messages[0][0].toString(), failures[0][0].toString());
    EXPECT_EQ(presenter.signal_data().size(), 2u) << "the counts are kept";
}

TEST_F(PhotodetectorPanel, SavedCountsAreRecordedWithTheInstrument) {
    const QString folder = test_support::temporaryFolder();
    const QString log = QDir(folder).filePath("saved-files.jsonl");
    // The variable redirects the log into the test's folder, so it has to be set before the save.
    qputenv(SavedFilesLog::PATH_VARIABLE, log.toUtf8());
    TavrelFluorometerDetails instrument;
    instrument.product_id = "SPF";
    instrument.serial_no = 77;
    presenter.setInstrument(instrument);
    QSignalSpy failures(&presenter, &PhotodetectorPresenter::save_failed_signal);
    receive({5, 6});
    saveAs(folder, "counts.txt", "*.txt");
    // The entry is written off the GUI thread.
    EXPECT_TRUE(test_support::waitUntil([&] {
        // Unchanged means that the log has an entry for this file and that the file still matches
        // it, so the wait covers both the writing and the contents of the entry.
        return saved_file_state(folder + "/counts.txt", SavedFilesLog(log).latestEntries()) ==
               SavedFileState::Unchanged;
    }));
    EXPECT_TRUE(failures.isEmpty());
    const QByteArray line = test_support::fileContents(log);
    EXPECT_TRUE(line.contains("\"serial_number\":77")) << line.data();
    EXPECT_TRUE(line.contains("\"settings\":null")) << line.data();

    // The log cannot be written: the counts are saved and the user is told.
    qputenv(SavedFilesLog::PATH_VARIABLE, (folder + "/counts.txt/saved-files.jsonl").toUtf8());
    saveAs(folder, "more.csv", "*.csv");
    // Removed before the ASSERT below, which could leave the test early and let the setting reach
    // later tests.
    qunsetenv(SavedFilesLog::PATH_VARIABLE);
    EXPECT_EQ(test_support::fileContents(folder + "/more.csv"), QByteArray("5\r\n6\r\n"));
    ASSERT_TRUE(test_support::waitUntil([&] { return failures.size() == 1; }));
    EXPECT_TRUE(failures[0][0].toString().startsWith(
        "Data saved to " + folder +
        "/more.csv, but it could not be recorded in the log of saved files: "))
        << failures[0][0].toString().toStdString();
}

TEST_F(PhotodetectorPanel, ButtonsReportUserClicksOnly) {
    QSignalSpy reads(&presenter, &PhotodetectorPresenter::read_toggle_signal);
    QSignalSpy compensation(&presenter, &PhotodetectorPresenter::temp_comp_signal);
    QSignalSpy baseline(&presenter, &PhotodetectorPresenter::auto_baseline_signal);
    CheckableControlButton* play = view.plot_control->play_pause_button;
    play->click();
    EXPECT_EQ(play->toolTip(), "Stop reading from the SiPM.");
    view.plot_control->temp_compensation_button->click();
    view.plot_control->auto_baseline_button->click();
    ASSERT_EQ(reads.size(), 1);
    EXPECT_TRUE(reads[0][0].toBool());
    ASSERT_EQ(compensation.size(), 1);
    // The compensation button starts out checked, so the first click reports false, whereas play
    // starts unchecked and reports true.
    EXPECT_FALSE(compensation[0][0].toBool());
    EXPECT_EQ(baseline.size(), 1);

    receive({3});
    // Changes the buttons from code: play is released and compensation is checked again. The spies
    // must stay at one entry each, or a reset of the display would send commands as if the user
    // had clicked. The count received just before is dropped as well.
    presenter.resetDisplay(true, true);
    EXPECT_FALSE(play->isChecked());
    EXPECT_EQ(play->toolTip(), "Stop reading from the SiPM.") << "tips follow clicks only";
    EXPECT_TRUE(view.plot_control->temp_compensation_button->isChecked());
    EXPECT_EQ(reads.size(), 1);
    EXPECT_EQ(compensation.size(), 1);
    EXPECT_EQ(presenter.signal_data().size(), 0u);

    view.plot_control->grid_button->click();
    // The grid is shown at first, so one click hides it.
    EXPECT_FALSE(view.plot_widget->signalPlot()->isGridShown(Qt::Horizontal));
}

TEST(FilterSuffix, OnlyMissingSuffixesAreAdded) {
    const QString csv = "CSV (Comma delimited) (*.csv)";
    const QString txt = "Text (Tab delimited) (*.txt)";
    EXPECT_EQ(with_filter_suffix("/d/a", csv), "/d/a.csv");
    EXPECT_EQ(with_filter_suffix("/d/a", txt), "/d/a.txt");
    // A suffix belonging to another of the dialog's file types is respected, even with the text
    // filter chosen. An unknown one such as .dat is taken as part of the name, so a.dat becomes
    // a.dat.txt.
    EXPECT_EQ(with_filter_suffix("/d/a.csv", txt), "/d/a.csv");
    EXPECT_EQ(with_filter_suffix("/d/a.dat", txt), "/d/a.dat.txt");
    EXPECT_EQ(with_filter_suffix("", csv), "");
}
