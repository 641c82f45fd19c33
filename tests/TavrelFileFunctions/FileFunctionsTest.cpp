#include "TavrelFileFunctions/TavrelFileFunctions.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <limits>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

// Limits the size of files this process writes, for as long as it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead of killing us
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};

QString tempPath(const QString& name) {
    return test_support::temporaryFolder() + "/" + name;
}

} // namespace

TEST(SaveToCsv, PadsColumnsAndRowsWithEmptyCellsAndEndsEveryLineInCrLf) {
    const DataList data{{1, 2, 3}, {0.5, 0.25}};
    const QString path = tempPath("data.csv");

    save_to_csv(data, path, {.headers = QStringList{"x", "y"}});
    EXPECT_EQ(readAll(path), "x,y\r\n1,0.5\r\n2,0.25\r\n3,\r\n");

    save_to_csv(data, path, {.headers = QStringList{"x", "y"}, .column_format = false});
    EXPECT_EQ(readAll(path), "x,y\r\n1,2,3\r\n0.5,0.25,\r\n");
    EXPECT_EQ(data[1].size(), 2) << "the caller's lists are not padded";
}

TEST(SaveToCsv, WritesCellTextForms) {
    const QString path = tempPath("cells.csv");
    const DataList rows{
        {2.0, 1e-05, 1e16, -3, qint64(16777215), true, false, QVariant()},
        {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
         -std::numeric_limits<double>::infinity()},
        {"a,b", "say \"hi\"", " padded ", "two\nlines"},
        {QString()},
        {},
    };
    save_to_csv(rows, path, {.headers = std::nullopt, .column_format = false});
    EXPECT_EQ(readAll(path), "2.0,1e-05,1e+16,-3,16777215,True,False,\r\n"
                             "nan,inf,-inf,,,,,\r\n"
                             "\"a,b\",\"say \"\"hi\"\"\", padded ,\"two\nlines\",,,,\r\n"
                             ",,,,,,,\r\n"
                             ",,,,,,,\r\n");

    // Without padding, a lone empty field is written as two quotes and an empty row as a blank
    // line.
    save_to_csv({{QString()}, {}}, path, {.headers = std::nullopt, .column_format = false});
    EXPECT_EQ(readAll(path), "\"\"\r\n\"\"\r\n");
    EXPECT_EQ(csv_row({}), "");
    EXPECT_EQ(csv_row({QVariant()}), "\"\"");
}

TEST(SaveToCsv, EmptyDataWritesOnlyTheHeaderRow) {
    const QString path = tempPath("empty.csv");
    save_to_csv({}, path, {.headers = QStringList{"Wavelength (nm)", "Counts"}});
    EXPECT_EQ(readAll(path), "Wavelength (nm),Counts\r\n");
    save_to_csv({}, path);
    EXPECT_EQ(readAll(path), "");
}

TEST(SaveToCsv, AFailedSaveLeavesThePreviousFileAndReportsTheError) {
    const QString folder = test_support::temporaryFolder();
    const QString path = folder + "/kept.csv";
    save_to_csv({{1, 2}}, path);
    const QByteArray before = readAll(path);

    // A file-size limit makes the write fail part way, as a full disk would.
    const DataList large{CellList(5000, 123456.789)};
    {
        FileSizeLimit limit(64);
        EXPECT_THROW(save_to_csv(large, path), FileError);
    }
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"kept.csv"});
}

// Every writer, with content small enough to sit in a write buffer until the final flush: the
// failure must still surface, the earlier file must stay, and no temporary file may remain.
TEST(SaveToCsv, EveryWriterReportsAWriteThatFailsAtTheEnd) {
    struct Case {
        const char* name;
        QString file;
        std::function<void(const QString&)> save;
    };
    const Case cases[] = {
        {"csv columns", "columns.csv",
         [](const QString& path) {
             save_to_csv({{400.0, 401.0}, {12, 13}}, path);
         }},
        {"csv rows", "rows.csv",
         [](const QString& path) {
             save_to_file({{1, 2}, {3, 4}}, path);
         }},
        {"tab-separated", "counts.txt",
         [](const QString& path) {
             save_to_file({{1}, {2}, {3}, {4}, {5}, {6}}, path);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = test_support::temporaryFolder();
        const QString kept = folder + "/" + c.file;
        const QString fresh = folder + "/new " + c.file;
        {
            QFile file(kept);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("earlier content\n");
        }
        {
            FileSizeLimit limit(4);
            for (const QString& path : {kept, fresh}) {
                try {
                    c.save(path);
                    ADD_FAILURE() << "expected a FileError for " << path.toStdString();
                } catch (const FileError& error) {
                    EXPECT_TRUE(error.message().contains(path)) << error.message().toStdString();
                    EXPECT_TRUE(error.message().contains("File too large"))
                        << error.message().toStdString();
                }
            }
        }
        EXPECT_EQ(readAll(kept), "earlier content\n");
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{c.file});
    }
}

TEST(SaveToCsv, ReplacesThroughALinkAndKeepsTheFilesPermissions) {
    const QString folder = test_support::temporaryFolder();
    const QString target = folder + "/target.csv";
    save_to_csv({{1}}, target);
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(QFile::link(target, folder + "/link.csv"));

    save_to_csv({{2}}, folder + "/link.csv");
    EXPECT_TRUE(QFileInfo(folder + "/link.csv").isSymLink()) << "the link itself stays";
    EXPECT_EQ(readAll(target), "2\r\n");
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // A file this process may not write is refused and left as it is.
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner));
    if (::access(QFile::encodeName(target).constData(), W_OK) != 0) { // root may write anyway
        EXPECT_THROW(save_to_csv({{3}}, target), FileError);
        EXPECT_EQ(readAll(target), "2\r\n");
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList({"link.csv", "target.csv"}));
}

TEST(SaveToCsv, AMissingFolderIsAFileErrorNamingThePath) {
    const QString path = tempPath("no-such-folder/x.csv");
    try {
        save_to_csv({{1}}, path);
        FAIL() << "expected a FileError";
    } catch (const FileError& error) {
        EXPECT_TRUE(error.message().contains(path)) << error.message().toStdString();
    }
}

TEST(SaveToFile, ChoosesTheFormatFromTheSuffix) {
    const QString folder = test_support::temporaryFolder();
    save_to_file({{5}, {7}}, folder + "/single.txt");
    EXPECT_EQ(readAll(folder + "/single.txt"), "5\n7\n");
    save_to_file({{1, 2}, {3, 4.5}}, folder + "/pairs.txt");
    EXPECT_EQ(readAll(folder + "/pairs.txt"), "1\t2\n3\t4.5\n");
    save_to_file({{1, 2}, {3}}, folder + "/rows.csv");
    EXPECT_EQ(readAll(folder + "/rows.csv"), "1,2\r\n3,\r\n");

    // Saving twice keeps only the second content.
    save_to_file({{9}}, folder + "/rows.csv");
    EXPECT_EQ(readAll(folder + "/rows.csv"), "9\r\n");

    // A name at the system's length limit still leaves room for the temporary file.
    const QString longName = folder + "/" + QString(251, 'a') + ".csv";
    save_to_file({{9}}, longName);
    EXPECT_EQ(readAll(longName), "9\r\n");
}

TEST(SaveToFile, RejectsOtherSuffixesAndWritesNothing) {
    const QString folder = test_support::temporaryFolder();
    const std::pair<QString, QString> cases[] = {
        {"upper.CSV", "Invalid file type: .CSV."},
        {"data.dat", "Invalid file type: .dat."},
        {"no_suffix", "Invalid file type: ."},
    };
    for (const auto& [name, message] : cases) {
        try {
            save_to_file({{1}}, folder + "/" + name);
            ADD_FAILURE() << "expected InvalidFileTypeError for " << name.toStdString();
        } catch (const InvalidFileTypeError& error) {
            EXPECT_EQ(error.message(), message);
        }
    }
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

TEST(SaveToFile, OlderNameForwards) {
    const QString path = tempPath("old.txt");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    saveToFile({{1, 2}}, path);
#pragma GCC diagnostic pop
    EXPECT_EQ(readAll(path), "1\t2\n");
}
