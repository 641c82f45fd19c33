/*
 * Checks the exact bytes that saves put on disk, and that a save which fails leaves the folder as
 * it was. The tests write into temporary folders through the save functions or
 * write_file_atomically, then read the raw bytes back with readAll; where leftovers matter, they
 * list the folder too. Write failures are forced with a file-size limit that holds for one scope.
 * The remaining tests cover names already taken, permissions, formula-like texts and the choice of
 * format by suffix.
 */
#include "TavrelFileFunctions/TavrelFileFunctions.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <QSet>

#include <csignal>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    // The marker keeps a file that is absent apart from one that is empty, which reads as no
    // bytes. The file is opened without text mode, so CR LF line ends come back unchanged.
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

// Limits the size of files this process writes, for as long as it lives.
class FileSizeLimit {
public:
    // The limit applies to the whole process, not to one file, so anything a test must prepare has
    // to be written before this object is made.
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead of killing us
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limited = saved_;
        // Only the soft limit is lowered. The hard limit stays, because an unprivileged process
        // could not raise it again and the destructor would fail to restore the old value.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    // The size limit is put back, but SIGXFSZ stays ignored for the rest of the process.
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};

// The options of a save over a file the user chose to replace.
CsvOptions replacing() {
    CsvOptions options;
    options.existing = ExistingFile::Replace;
    return options;
}

QString tempPath(const QString& name) {
    return test_support::temporaryFolder() + "/" + name;
}

} // namespace

TEST(SaveToCsv, PadsColumnsAndRowsWithEmptyCellsAndEndsEveryLineInCrLf) {
    // By default each inner list is a column, so the shorter second list leaves an empty cell in
    // the third row, "3,". With column_format off the same lists are rows, and the second gets a
    // trailing comma to reach three cells.
    const DataList data{{1, 2, 3}, {0.5, 0.25}};
    const QString path = tempPath("data.csv");

    save_to_csv(data, path, {.headers = QStringList{"x", "y"}});
    EXPECT_EQ(readAll(path), "x,y\r\n1,0.5\r\n2,0.25\r\n3,\r\n");

    save_to_csv(data, path,
                {.headers = QStringList{"x", "y"},
                 .column_format = false,
                 .existing = ExistingFile::Replace});
    EXPECT_EQ(readAll(path), "x,y\r\n1,2,3\r\n0.5,0.25,\r\n");
    EXPECT_EQ(data[1].size(), 2) << "the caller's lists are not padded";
}

TEST(SaveToCsv, WritesCellTextForms) {
    const QString path = tempPath("cells.csv");
    // The first row has eight cells, so the others are padded to eight: the row of three gains
    // five empty cells, and the last two rows come out as seven bare commas.
    const DataList rows{
        {2.0, 1e-05, 1e16, -3, qint64(16777215), true, false, QVariant()},
        {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
         -std::numeric_limits<double>::infinity()},
        {"a,b", "say \"hi\"", " padded ", "two\nlines"},
        {QString()},
        {},
    };
    save_to_csv(rows, path, {.headers = std::nullopt, .column_format = false});
    // Quotes appear only around a cell that holds a comma, a quote or a line break, and an inner
    // quote is doubled. Leading and trailing spaces alone do not cause quoting.
    EXPECT_EQ(readAll(path), "2.0,1e-05,1e+16,-3,16777215,True,False,\r\n"
                             "nan,inf,-inf,,,,,\r\n"
                             "\"a,b\",\"say \"\"hi\"\"\", padded ,\"two\nlines\",,,,\r\n"
                             ",,,,,,,\r\n"
                             ",,,,,,,\r\n");

    // Without padding, a lone empty field is written as two quotes and an empty row as a blank
    // line.
    save_to_csv(
        {{QString()}, {}}, path,
        {.headers = std::nullopt, .column_format = false, .existing = ExistingFile::Replace});
    // The widest row here has one cell, so the empty row is padded to one empty field and also
    // becomes two quotes. csv_row does no padding, which is why it gives an empty text for a row
    // without cells.
    EXPECT_EQ(readAll(path), "\"\"\r\n\"\"\r\n");
    EXPECT_EQ(csv_row({}), "");
    EXPECT_EQ(csv_row({QVariant()}), "\"\"");
}

TEST(SaveToCsv, EmptyDataWritesOnlyTheHeaderRow) {
    const QString path = tempPath("empty.csv");
    save_to_csv({}, path, {.headers = QStringList{"Wavelength (nm)", "Counts"}});
    EXPECT_EQ(readAll(path), "Wavelength (nm),Counts\r\n");
    // Without headers and data the save still makes a file of zero bytes; a file that had gone
    // would read as "<missing>".
    save_to_csv({}, path, replacing());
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
        EXPECT_THROW(save_to_csv(large, path, replacing()), FileError);
    }
    // The old bytes must survive whole, so the new content cannot have been written into the file
    // in place.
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
    // The contents come to 20, 10 and 12 bytes: small enough to be buffered, yet each above the
    // limit of 4 set below.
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
        // Each case needs a new folder, since the listing at the end must show its one file and
        // nothing else.
        const QString folder = test_support::temporaryFolder();
        const QString kept = folder + "/" + c.file;
        const QString fresh = folder + "/new " + c.file;
        {
            // The earlier file is written and closed in a scope of its own before the limit
            // starts, because its 16 bytes would themselves exceed 4.
            QFile file(kept);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("earlier content\n");
        }
        {
            FileSizeLimit limit(4);
            // One path already holds a file and the other is unused, so both replacing and
            // creating are seen to fail cleanly.
            for (const QString& path : {kept, fresh}) {
                try {
                    c.save(path);
                    ADD_FAILURE() << "expected a FileError for " << path.toStdString();
                } catch (const FileError& error) {
                    EXPECT_TRUE(error.message().contains(path)) << error.message().toStdString();
                    // This is the system's own text for the error, so the message has to carry the
                    // real cause and not just say that the save failed.
                    EXPECT_TRUE(error.message().contains("File too large"))
                        << error.message().toStdString();
                }
            }
        }
        EXPECT_EQ(readAll(kept), "earlier content\n");
        // Hidden files are listed too, so a temporary file whose name starts with a dot would show
        // up. The unused name must not have appeared either.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{c.file});
    }
}

// What a save does with an entry of each kind at its name. Only Replace replaces, and then the
// entry itself: a link is never written through, its target is never created or changed.
TEST(WriteFileAtomically, AnEntryAtTheNameIsNeverWrittenThrough) {
    // Error means that the save throws and the entry stays, Numbered that it goes to a free name
    // beside the entry, and Replaced that the entry gives way to a regular file.
    enum class Outcome { Error, Numbered, Replaced };
    struct Case {
        const char* name;
        // Puts the entry under test at `path`. Only the two link cases use `elsewhere`, as the
        // place their link points to.
        std::function<void(const QString& path, const QString& elsewhere)> plant;
        ExistingFile existing;
        Outcome outcome;
    };
    const auto file = [](const QString& path, const QString&) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("planted");
    };
    // The target gets content of its own first, so that a write through the link would change it
    // and be noticed.
    const auto link = [](const QString& path, const QString& elsewhere) {
        QFile target(elsewhere);
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        target.write("elsewhere");
        target.close();
        ASSERT_TRUE(QFile::link(elsewhere, path));
    };
    // The target is deliberately not made: a save that followed this link would create it.
    const auto dangling = [](const QString& path, const QString& elsewhere) {
        ASSERT_TRUE(QFile::link(elsewhere, path));
    };
    const auto folder = [](const QString& path, const QString&) {
        ASSERT_TRUE(QDir().mkdir(path));
    };
    // Opening a pipe for writing normally blocks until a reader comes, so a save that opened the
    // entry itself could hang here.
    const auto pipe = [](const QString& path, const QString&) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    };
    // A folder is the one kind that Replace cannot displace. A pipe or a link, dangling or not, is
    // replaced just as a file is.
    const Case cases[] = {
        {"file, refused", file, ExistingFile::Refuse, Outcome::Error},
        {"file, numbered", file, ExistingFile::NextFreeName, Outcome::Numbered},
        {"file, replaced", file, ExistingFile::Replace, Outcome::Replaced},
        {"link, refused", link, ExistingFile::Refuse, Outcome::Error},
        {"link, numbered", link, ExistingFile::NextFreeName, Outcome::Numbered},
        {"link, replaced", link, ExistingFile::Replace, Outcome::Replaced},
        {"dangling link, refused", dangling, ExistingFile::Refuse, Outcome::Error},
        {"dangling link, numbered", dangling, ExistingFile::NextFreeName, Outcome::Numbered},
        {"dangling link, replaced", dangling, ExistingFile::Replace, Outcome::Replaced},
        {"folder, numbered", folder, ExistingFile::NextFreeName, Outcome::Numbered},
        {"folder, replaced", folder, ExistingFile::Replace, Outcome::Error},
        {"pipe, refused", pipe, ExistingFile::Refuse, Outcome::Error},
        {"pipe, numbered", pipe, ExistingFile::NextFreeName, Outcome::Numbered},
        {"pipe, replaced", pipe, ExistingFile::Replace, Outcome::Replaced},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = test_support::temporaryFolder() + "/" + c.name;
        ASSERT_TRUE(QDir().mkpath(dir));
        const QString path = dir + "/2024-05-01_14-03-07 Blank 1.csv";
        const QString elsewhere = dir + "/elsewhere.txt";
        c.plant(path, elsewhere);
        // For the cases without a target this holds "<missing>", so the comparison after the save
        // also catches a target that was created.
        const QByteArray elsewhereBefore = readAll(elsewhere);
        QString written;
        try {
            written = write_file_atomically(path, "new\r\n", c.existing);
            // Reached only when the save returned, so it fails for a case that should have thrown.
            // The handler below makes the opposite check.
            EXPECT_NE(c.outcome, Outcome::Error) << "saved to " << written.toStdString();
        } catch (const FileError& error) {
            EXPECT_EQ(c.outcome, Outcome::Error) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(path)) << error.message().toStdString();
        }
        EXPECT_EQ(readAll(elsewhere), elsewhereBefore) << "a link's target is left alone";
        const QFileInfo entry(path);
        switch (c.outcome) {
        case Outcome::Error:
            // Both tests are needed: exists() follows a link and is false for a dangling one,
            // while isSymLink() looks at the entry itself.
            EXPECT_TRUE(entry.exists() || entry.isSymLink());
            break;
        case Outcome::Numbered:
            // Numbering starts at 2, the unnumbered name counting as the first, and the number
            // goes before the suffix.
            EXPECT_EQ(written, dir + "/2024-05-01_14-03-07 Blank 1 (2).csv");
            EXPECT_EQ(readAll(written), "new\r\n");
            EXPECT_TRUE(entry.exists() || entry.isSymLink()) << "the planted entry stays";
            break;
        case Outcome::Replaced:
            EXPECT_EQ(written, path);
            // The name must now hold a regular file of its own; a link to a file with the right
            // content would not do.
            EXPECT_FALSE(entry.isSymLink());
            EXPECT_TRUE(entry.isFile());
            EXPECT_EQ(readAll(path), "new\r\n");
            break;
        }
        // Nothing else is left behind: no temporary file, no link target made.
        QStringList expected{QFileInfo(path).fileName()};
        if (c.outcome == Outcome::Numbered)
            expected << QFileInfo(written).fileName();
        // The target is expected whenever it exists. One made by the save does not slip through
        // here, because it would already have failed the comparison with elsewhereBefore.
        if (QFileInfo::exists(elsewhere))
            expected << "elsewhere.txt";
        // The folder listing is sorted by name, so the expected names need the same order.
        expected.sort();
        // The System filter is needed for pipes and dangling links, which Qt leaves out of a
        // listing otherwise.
        EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                          QDir::NoDotAndDotDot,
                                      QDir::Name),
                  expected);
    }
}

TEST(WriteFileAtomically, NumberedNamesAreTakenInTurnAndSavesAtOnceNeverShareOne) {
    const QString dir = test_support::temporaryFolder() + "/numbered";
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString path = dir + "/scan.csv";
    QStringList written;
    // The first save gets the plain name. Each later one finds the earlier names taken and moves
    // on, so the fourth, with i = 3, ends at "(4)".
    for (int i = 0; i < 4; ++i)
        written << write_file_atomically(path, QByteArray::number(i), ExistingFile::NextFreeName);
    EXPECT_EQ(written, QStringList({path, dir + "/scan (2).csv", dir + "/scan (3).csv",
                                    dir + "/scan (4).csv"}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(readAll(written[i]), QByteArray::number(i));

    // Threads saving under one name at the same moment each get a name of their own.
    const QString crowded = dir + "/crowded.csv";
    constexpr int SAVERS = 8;
    std::vector<std::thread> savers;
    // The vector has its full size before any thread starts, and each thread writes only its own
    // element, so no lock is needed.
    std::vector<QString> paths(SAVERS);
    for (int i = 0; i < SAVERS; ++i)
        savers.emplace_back([&, i] {
            paths[i] =
                write_file_atomically(crowded, QByteArray::number(i), ExistingFile::NextFreeName);
        });
    // The paths may be read only after every thread has been joined.
    for (std::thread& saver : savers)
        saver.join();
    // Each file must still hold its own saver's number, which shows that no save overwrote
    // another's.
    for (int i = 0; i < SAVERS; ++i)
        EXPECT_EQ(readAll(paths[i]), QByteArray::number(i));
    EXPECT_EQ(QSet<QString>(paths.begin(), paths.end()).size(), qsizetype(SAVERS));

    // Only the last suffix counts, so the number lands between ".tar" and ".gz". A leading dot
    // starts no suffix, and a dot in a folder's name is ignored.
    const std::pair<QString, QString> numbering[] = {
        {"a/b.csv", "a/b (3).csv"},     {"a/b.tar.gz", "a/b.tar (3).gz"},
        {"a/.hidden", "a/.hidden (3)"}, {"a/plain", "a/plain (3)"},
        {"a.d/plain", "a.d/plain (3)"},
    };
    for (const auto& [given, numbered] : numbering)
        EXPECT_EQ(numbered_file_path(given, 3), numbered);
}

TEST(WriteFileAtomically, ReplacingKeepsTheFilesPermissionsAndRefusesAFileItMayNotWrite) {
    const QString folder = test_support::temporaryFolder() + "/permissions";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = folder + "/target.csv";
    save_to_csv({{1}}, target);
    // Owner-only access is set explicitly so that it can be told from the permissions a newly made
    // file would usually get.
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
    save_to_csv({{2}}, target, replacing());
    EXPECT_EQ(readAll(target), "2\r\n");
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &status), 0);
    // The mask drops the file-type bits, leaving the permission bits to compare with read and
    // write for the owner.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // On POSIX systems, replacing a directory entry needs rights on the folder, not on the file,
    // so a read-only file is not protected by the rename alone.
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner));
    if (::access(QFile::encodeName(target).constData(), W_OK) != 0) { // root may write anyway
        EXPECT_THROW(save_to_csv({{3}}, target, replacing()), FileError);
        EXPECT_EQ(readAll(target), "2\r\n");
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList({"target.csv"}));
}

TEST(WriteFileAtomically, APathHoldingANulIsRefusedBeforeAnythingIsMade) {
    const QString folder = test_support::temporaryFolder() + "/nul";
    ASSERT_TRUE(QDir().mkpath(folder));
    // "a" is what the path would be cut down to if it reached a system call, since C strings end
    // at the first NUL. Its content shows whether that happened.
    QFile existing(folder + "/a");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("kept");
    existing.close();
    for (const ExistingFile mode :
         {ExistingFile::Refuse, ExistingFile::NextFreeName, ExistingFile::Replace}) {
        try {
            write_file_atomically(folder + "/a" + QChar(0) + "b.csv", "x", mode);
            ADD_FAILURE() << "expected a FileError";
        } catch (const FileError& error) {
            EXPECT_TRUE(error.message().contains("NUL")) << error.message().toStdString();
        }
    }
    EXPECT_EQ(readAll(folder + "/a"), "kept");
    // Neither a file nor a temporary leftover may appear in any of the three modes.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"a"});
}

// A text that a spreadsheet would run as a formula is written with an apostrophe in front, and
// the reader's inverse gives every text back as it was; numbers are never touched.
TEST(SaveToCsv, FormulaLikeTextsAreGuardedAndRoundTrip) {
    // Each pair is a text and the CSV field expected for it. A text that already has apostrophes
    // before a formula character gets one more, so that removing one restores it: "''-twice" is
    // written as "'''-twice". "'plain" needs none, as no formula character follows its apostrophe.
    // The guard goes on before the CSV quoting, so in "=a,b" it sits inside the quotes.
    const std::pair<QString, QString> texts[] = {
        {"=1+1", "'=1+1"},
        {"+A1", "'+A1"},
        {"-x", "'-x"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tlead", "'\tlead"},
        {"\rlead", "\"'\rlead\""},
        {"'=quoted", "''=quoted"},
        {"''-twice", "'''-twice"},
        {"'plain", "'plain"},
        {"Blank 1", "Blank 1"},
        {"a=b", "a=b"},
        {"=a,b", "\"'=a,b\""},
    };
    for (const auto& [text, field] : texts) {
        SCOPED_TRACE(text.toStdString());
        // The number beside the text shows that only the text cell is guarded.
        EXPECT_EQ(csv_row({text, 1}), field + ",1");
        EXPECT_EQ(text_from_formula_safe(formula_safe_text(text)), text);
    }
    // These start with a minus sign too, but as numbers they must stay bare so that they read back
    // as numbers.
    EXPECT_EQ(csv_row({-3, -2.5, qint64(-7)}), "-3,-2.5,-7");
    // Texts that old files hold bare read as before, unless they are formula-like after an
    // apostrophe (which this program never wrote).
    EXPECT_EQ(text_from_formula_safe("'plain"), "'plain");
    EXPECT_EQ(text_from_formula_safe("Blank 1"), "Blank 1");
}

TEST(SaveToCsv, AMissingFolderIsAFileErrorNamingThePath) {
    const QString path = tempPath("no-such-folder/x.csv");
    try {
        // The folder does not exist, and the save is expected to fail rather than make it.
        save_to_csv({{1}}, path);
        FAIL() << "expected a FileError";
    } catch (const FileError& error) {
        EXPECT_TRUE(error.message().contains(path)) << error.message().toStdString();
    }
}

TEST(SaveToFile, ChoosesTheFormatFromTheSuffix) {
    const QString folder = test_support::temporaryFolder();
    // In save_to_file each inner list is a row for both suffixes, unlike the columns save_to_csv
    // makes by default. Text files use tabs and LF; CSV files use commas, CR LF and padding to the
    // widest row.
    save_to_file({{5}, {7}}, folder + "/single.txt");
    EXPECT_EQ(readAll(folder + "/single.txt"), "5\n7\n");
    save_to_file({{1, 2}, {3, 4.5}}, folder + "/pairs.txt");
    EXPECT_EQ(readAll(folder + "/pairs.txt"), "1\t2\n3\t4.5\n");
    save_to_file({{1, 2}, {3}}, folder + "/rows.csv");
    EXPECT_EQ(readAll(folder + "/rows.csv"), "1,2\r\n3,\r\n");

    // Saving twice over the first file keeps only the second content.
    save_to_file({{9}}, folder + "/rows.csv", ExistingFile::Replace);
    EXPECT_EQ(readAll(folder + "/rows.csv"), "9\r\n");

    // A name at the system's length limit still leaves room for the temporary file.
    const QString longName = folder + "/" + QString(251, 'a') + ".csv";
    // The name has 251 + 4 = 255 characters, the usual limit for one name, so a temporary name
    // formed by adding to it would be too long.
    save_to_file({{9}}, longName);
    EXPECT_EQ(readAll(longName), "9\r\n");
}

TEST(SaveToFile, RejectsOtherSuffixesAndWritesNothing) {
    const QString folder = test_support::temporaryFolder();
    // The suffix is matched with its case, so ".CSV" is refused, and a name without a suffix is
    // reported as a bare dot.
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
    // The suffix has to be rejected before any file is made.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

TEST(SaveToFile, OlderNameForwards) {
    const QString path = tempPath("old.txt");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // The result must match save_to_file for the same suffix: one row, tab-separated, ending in
    // LF.
    saveToFile({{1, 2}}, path);
#pragma GCC diagnostic pop
    EXPECT_EQ(readAll(path), "1\t2\n");
}
