/*
 * Saves spectra into temporary folders and checks the files written and the signals emitted along
 * the way. A listener turns the signals into short texts in one list, and the test takes the list
 * after a group of saves, so a comparison covers what happened since the previous one. An
 * environment variable points the saved-files log into the test's own folder before the body runs,
 * and it is changed again in mid-test to make logging fail while saving still works.
 */
#include "models/SpectrumSaver.h"
#include "models/SavedFilesLog.h"

#include "support/MeasurementTestSupport.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <utility>

namespace {

// The saver's signals as short texts: "saved:<file>", "failed:<name>", "recorded:<file>",
// "not recorded:<file>".
struct SaverEvents {
    QStringList events;
    // The lambdas hold this object's address, so it must stay in place for as long as the saver
    // emits.
    explicit SaverEvents(SpectrumSaver& saver) {
        QObject::connect(&saver, &SpectrumSaver::saved_signal,
                         [this](const SpectrumPtr&, const QString& path) {
                             events << "saved:" + QFileInfo(path).fileName();
                         });
        QObject::connect(&saver, &SpectrumSaver::save_failed_signal,
                         [this](const SpectrumPtr& spectrum, const QString& message) {
                             EXPECT_FALSE(message.isEmpty());
                             events << "failed:" + spectrum->name;
                         });
        QObject::connect(&saver, &SpectrumSaver::recorded_signal, [this](const QString& path) {
            events << "recorded:" + QFileInfo(path).fileName();
        });
        QObject::connect(&saver, &SpectrumSaver::not_recorded_signal,
                         [this](const QString& path, const QString& reason) {
                             EXPECT_FALSE(reason.isEmpty());
                             events << "not recorded:" + QFileInfo(path).fileName();
                         });
    }
    // Hands over the list and leaves an empty one, so texts already compared do not turn up in the
    // next comparison.
    QStringList take() { return std::exchange(events, {}); }
};

class SpectrumSaverTest : public testing::Test {
protected:
    void SetUp() override {
        qputenv(SavedFilesLog::PATH_VARIABLE, QDir(folder).filePath("log.jsonl").toUtf8());
    }
    // The variable belongs to the whole process and would otherwise reach tests that run later.
    void TearDown() override { qunsetenv(SavedFilesLog::PATH_VARIABLE); }

    const QString folder = test_support::temporaryFolder();
};

TEST_F(SpectrumSaverTest, WritesThenRecordsAndReportsEachOutcome) {
    SpectrumSaver saver(SpectrumSaver::Recording::Here);
    SaverEvents events(saver);
    const SpectrumPtr first = makeSpectrum("Absorbance", 1, 400, 402);
    // A second object built from the same arguments, so the file name cannot tell the saver whose
    // file is on disk.
    const SpectrumPtr twin = makeSpectrum("Absorbance", 1, 400, 402); // same file name
    const QString file = "2024-05-01_14-03-07 Absorbance 1.csv";

    EXPECT_TRUE(saver.save(first, folder));
    EXPECT_EQ(events.take(), QStringList({"saved:" + file, "recorded:" + file}));
    // Its own file again; another spectrum never replaces it.
    EXPECT_TRUE(saver.save(first, folder));
    EXPECT_TRUE(saver.save(twin, folder));
    const QString numbered = "2024-05-01_14-03-07 Absorbance 1 (2).csv";
    EXPECT_EQ(events.take(), QStringList({"saved:" + file, "recorded:" + file, "saved:" + numbered,
                                          "recorded:" + numbered}));

    // The subfolder does not exist. The save returns false and nothing is reported as recorded,
    // because there is no file to log.
    EXPECT_FALSE(saver.save(first, folder + "/missing"));
    EXPECT_EQ(events.take(), QStringList{"failed:Absorbance 1"});

    // A log that cannot take the entry leaves the file saved.
    qputenv(SavedFilesLog::PATH_VARIABLE, QDir(folder).filePath(file + "/log.jsonl").toUtf8());
    // The log path now treats the CSV file as a folder, so it cannot be opened. A new target
    // folder gives the spectrum its plain name again.
    const QString other = test_support::temporaryFolder();
    EXPECT_TRUE(saver.save(first, other));
    EXPECT_EQ(events.take(), QStringList({"saved:" + file, "not recorded:" + file}));
    EXPECT_TRUE(QFile::exists(QDir(other).filePath(file)));
}

} // namespace
