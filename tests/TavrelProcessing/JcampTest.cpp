/*
 * Tests writing and reading spectra as JCAMP-DX text. Awkward spectra go through the writer, back
 * through the reader and also through an independent reader run as an outside program, so that an
 * error shared by writer and reader would still show. Prepared files in several compressed forms
 * must all give the same values, and a small good file is broken in one place after another to
 * check the message and line number of each refusal. Comparisons with the outside program come
 * last in their tests, because the test is skipped there when that program is missing.
 */
#include "ReferencePrograms.h"

#include "TavrelProcessing/JcampNumbers.h"
#include "TavrelProcessing/JcampReader.h"
#include "TavrelProcessing/JcampWriter.h"

#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The twelve values which the prepared files in each compressed form hold, at x = 100 to 111. They
// include runs of equal values, a change of sign and large jumps, which repeat counts and
// differences have to reproduce.
const std::vector<double> HAND_WRITTEN_Y = {5,   6,    7.5,  7.5, 7.5,  7.5,
                                            5.5, -1.5, -1.5, 20,  62.5, 500};

// Fills in the header fields that most tests do not care about; a test changes the ones it does
// after the call.
JcampSpectrum spectrum(const QString& title, std::vector<double> x, std::vector<double> y) {
    JcampSpectrum s;
    s.series.title = title;
    s.series.x_units = JCAMP_NANOMETERS;
    s.series.y_units = JCAMP_ABSORBANCE;
    s.series.x = std::move(x);
    s.series.y = std::move(y);
    s.data_type = JCAMP_UV_VIS_SPECTRUM;
    s.origin = "Lumivane tests";
    s.owner = "PUBLIC DOMAIN";
    return s;
}

// Spectra that ask something of the writer: values without a short decimal form over a range
// of magnitudes, whole counts, negative and tiny values, uneven x, one point, a trace in seconds.
std::vector<JcampSpectrum> awkwardSpectra() {
    std::vector<JcampSpectrum> spectra;
    std::vector<double> x, absorbance, counts, derivative, uneven;
    for (int i = 0; i < 301; ++i) {
        x.push_back(250.0 + 0.5 * i);
        // A peak of height 1.7 at 330 with a small ripple, so that nearly every value needs all
        // the digits of a double.
        absorbance.push_back(1.7 * std::exp(-std::pow((x.back() - 330.0) / 20.0, 2)) +
                             std::sin(i) * 1e-3);
        // Rounded to whole counts, falling from 16,777,215 to about 600,000 over the 301 points.
        counts.push_back(std::round(16777215.0 * std::exp(-i / 90.0)));
        derivative.push_back(-3.2e-7 * std::cos(i / 7.0));
        // Steps grow with i: 250, 250.01, 250.04, 250.09. A first x and a constant step cannot
        // describe this.
        uneven.push_back(250.0 + 0.01 * i * i);
    }
    spectra.push_back(spectrum("absorbance", x, absorbance));
    spectra.push_back(spectrum("counts", x, counts));
    // Changes the spectrum just added, so it must come before the next push_back.
    spectra.back().series.y_units = "COUNTS";
    spectra.push_back(spectrum("second derivative", x, derivative));
    spectra.push_back(spectrum("uneven", uneven, absorbance));
    spectra.push_back(spectrum("one point", {532.0}, {0.25}));
    // Starts empty and is filled below, since its length of 600 differs from the arrays above.
    JcampSpectrum trace = spectrum("trace", {}, {});
    for (int i = 0; i < 600; ++i) {
        trace.series.x.push_back(i * 1.0);
        trace.series.y.push_back(0.2 + 0.8 * std::exp(-0.01 * i));
    }
    trace.series.x_units = JCAMP_SECONDS;
    spectra.push_back(trace);
    return spectra;
}

QString writeTemporary(const QString& name, const QByteArray& bytes) {
    const QString path = test_support::temporaryFolder() + "/" + name;
    QFile file(path);
    // The ASSERT macros need a function that returns nothing, so this records the failure and goes
    // on. The file is closed on return, which puts the bytes on disk before a reader opens the
    // path.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// Turns a refusal into its message so that cases can be compared as text. Another kind of
// exception passes through and fails the test, and the text for a successful read does not start
// with a file name as a refusal must.
QString readRefusal(const QByteArray& text) {
    try {
        parse_jcamp(text, "bad.jdx");
    } catch (const JcampError& error) {
        return error.message();
    }
    return "read without complaint";
}

TEST(JcampWriter, WritesTheHeaderAndWholeNumbersTimesFactorsOnShortLines) {
    // The title holds what could be mistaken for structure. The line break becomes a space, so
    // ##END= no longer starts a line, and the two dollar signs, which begin a comment in JCAMP-DX,
    // are parted.
    JcampSpectrum s =
        spectrum("blank\nthen ##END= and $$ text", {400, 400.5, 401}, {0.1, 0.25, -0.003});
    s.records = {{"LONG DATE", "2026/12/16 07:30:00"}, {"$LUMIVANE KIND", "Absorbance"}};
    // Three decimals are needed for -0.003, so the values are stored as 100, 250 and -3 with a
    // factor of 1E-3. The x values have a constant step of 0.5, so only the first x is written on
    // the data line.
    EXPECT_EQ(jcamp_text(s), "##TITLE=blank then ##END= and $ $ text\r\n"
                             "##JCAMP-DX=4.24\r\n"
                             "##DATA TYPE=UV/VIS SPECTRUM\r\n"
                             "##ORIGIN=Lumivane tests\r\n"
                             "##OWNER=PUBLIC DOMAIN\r\n"
                             "##LONG DATE=2026/12/16 07:30:00\r\n"
                             "##$LUMIVANE KIND=Absorbance\r\n"
                             "##XUNITS=NANOMETERS\r\n"
                             "##YUNITS=ABSORBANCE\r\n"
                             "##XFACTOR=1\r\n"
                             "##YFACTOR=1E-3\r\n"
                             "##FIRSTX=400.0\r\n"
                             "##LASTX=401.0\r\n"
                             "##DELTAX=0.5\r\n"
                             "##NPOINTS=3\r\n"
                             "##FIRSTY=0.1\r\n"
                             "##XYDATA=(X++(Y..Y))\r\n"
                             "400 100 250 -3\r\n"
                             "##END=\r\n");
    // Lines end in CR LF, so splitting at LF leaves the CR on each: 80 characters and the CR.
    for (const JcampSpectrum& awkward : awkwardSpectra())
        for (const QByteArray& line : jcamp_text(awkward).split('\n'))
            EXPECT_LE(line.size(), 81) << awkward.series.title.toStdString(); // with its CR
}

// A value is stored as a whole number times 10 to the power of minus `decimals`. A negative count
// shortens large values: 1e20 with -6 becomes 1e14. The reader cannot simply multiply by the
// factor, as 3.0 * 0.1 in doubles is not 0.3.
TEST(JcampWriter, FactorsKeepEveryValueAsFarAsADoubleHoldsIt) {
    struct Case {
        std::vector<double> values;
        int decimals;
    };
    const std::vector<Case> cases = {
        {{0.0, 0.0}, 0},
        {{1, 2, 16777215}, 0},
        {{0.1, 0.25, -0.003}, 3},
        {{2e6, 3e6}, 0},
        {{1e20, 2e20}, -6},
        {{1.0 / 3.0, 1.0}, 14}, // no short form: 15 digits of the largest
                                // value
        {{3.2e-7, -1e-9}, 9},
        {{3.2e-7, -1e-9 / 3}, 21},
    };
    for (const Case& c : cases) {
        // The largest value sets the scale when no short form exists. In the last case 3.2e-7 with
        // 21 decimals becomes 3.2e14, which has 15 digits, and the smaller value gets whatever
        // digits that leaves.
        const ScaledValues scaled = scale_to_wholes(c.values);
        EXPECT_EQ(scaled.decimals, c.decimals) << c.values[0];
        double largest = 0.0;
        for (const double v : c.values)
            largest = std::max(largest, std::abs(v));
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            // At most 15 digits, which a double holds exactly, so the conversion in the next step
            // loses nothing.
            EXPECT_LT(std::abs(scaled.wholes[i]), 1'000'000'000'000'000);
            const double back = apply_factor(static_cast<double>(scaled.wholes[i]),
                                             std::pow(10.0, -scaled.decimals));
            // The error is measured against the largest value of the set, not against each value.
            // One third with 14 decimals comes back as 0.33333333333333, off by about 3e-15,
            // within the 1e-14 allowed.
            EXPECT_NEAR(back, c.values[i], 1e-14 * largest);
        }
    }
    // A value with a short decimal form comes back as the same double.
    EXPECT_EQ(apply_factor(3.0, 0.1), 0.3);
    EXPECT_EQ(apply_factor(7.0, 0.5), 3.5);
}

// Anything that would give a file that reads back differently is refused before text is made.
TEST(JcampWriter, RefusesWhatTheFormatCannotHold) {
    JcampSpectrum gap = spectrum("gap", {1, 2}, {1, NAN});
    JcampSpectrum empty = spectrum("empty", {}, {});
    JcampSpectrum injected = spectrum("record", {1}, {1});
    // A record named END would close the block before its data.
    injected.records = {{"END", "now"}};
    JcampSpectrum badLabel = spectrum("label", {1}, {1});
    // A label ends at the first equals sign, so this one would read back as label A with the value
    // "B=c".
    badLabel.records = {{"A=B", "c"}};
    for (const JcampSpectrum* s : {&gap, &empty, &injected, &badLabel})
        EXPECT_THROW(jcamp_text(*s), ValueError) << s->series.title.toStdString();
    // A link block has to hold at least one spectrum.
    EXPECT_THROW(jcamp_link_text("none", {}), ValueError);
}

TEST(JcampWriter, SavesAtomicallyAndReportsARefusedWrite) {
    const QString folder = test_support::temporaryFolder();
    const QString path = folder + "/one.jdx";
    // A successful save returns the path it wrote.
    EXPECT_EQ(save_jcamp_file(path, {awkwardSpectra()[0]}, "unused"), path);
    EXPECT_THROW(save_jcamp_file(path, {awkwardSpectra()[1]}, "unused"), FileError)
        << "an existing file is not replaced unasked";
    // The refused second save carried the spectrum "counts", so finding "absorbance" shows that
    // the first file was left alone.
    EXPECT_EQ(read_jcamp_file(path).front().series.title, "absorbance");
    EXPECT_THROW(save_jcamp_file(folder + "/missing/x.jdx", {awkwardSpectra()[0]}, "t"), FileError);
    EXPECT_THROW(save_jcamp_file(folder + "/none.jdx", {}, "t"), ValueError);
    // The empty list is refused without leaving a file behind.
    EXPECT_FALSE(QFile::exists(folder + "/none.jdx"));
}

TEST(JcampRoundTrip, WrittenFilesReadBackThroughOurReaderAndAnIndependentOne) {
    const std::vector<JcampSpectrum> spectra = awkwardSpectra();
    // Holds one file per spectrum in the same order, then the link file as the last. Both loops
    // below pick the matching spectrum by that position.
    QStringList files;
    for (const JcampSpectrum& s : spectra)
        files << writeTemporary(s.series.title + ".jdx", jcamp_text(s));
    files << writeTemporary("link.jdx", jcamp_link_text("all of them", spectra));

    // Ours: every value within what a double holds, titles, units and records as written.
    const std::vector<JcampSpectrum> linked = read_jcamp_file(files.last());
    // Must hold before the loop, which reads the linked spectra by index.
    ASSERT_EQ(linked.size(), spectra.size());
    for (std::size_t i = 0; i < spectra.size(); ++i) {
        const std::vector<JcampSpectrum> single = read_jcamp_file(files[static_cast<qsizetype>(i)]);
        ASSERT_EQ(single.size(), 1u);
        // The same checks run on the spectrum from its own file and on its copy inside the link
        // file.
        for (const JcampSpectrum* read : {&single.front(), &linked[i]}) {
            SCOPED_TRACE(spectra[i].series.title.toStdString());
            EXPECT_EQ(read->series.title, spectra[i].series.title);
            EXPECT_EQ(read->series.x_units, spectra[i].series.x_units);
            EXPECT_EQ(read->series.y_units, spectra[i].series.y_units);
            EXPECT_EQ(read->data_type, spectra[i].data_type);
            EXPECT_EQ(read->origin, spectra[i].origin);
            EXPECT_EQ(read->owner, spectra[i].owner);
            EXPECT_EQ(read->version, "4.24");
            // The reader puts the header fields it knows into members of their own, so a spectrum
            // written without extra records must come back without any.
            EXPECT_TRUE(read->records.empty());
            reference::expect_values(spectra[i].series.x, read->series.x, "x");
            reference::expect_values(spectra[i].series.y, read->series.y, "y");
        }
    }
    // Values with a short decimal form come back as the very same doubles.
    const JcampSpectrum decimal = spectrum("decimal", {400, 400.5, 401}, {0.1, 0.25, -0.003});
    // Exact equality, unlike the comparison in the loop: 0.1 is stored as 100 with a factor of
    // 1E-3 and must come back as the double 0.1.
    EXPECT_EQ(parse_jcamp(jcamp_text(decimal), "d.jdx").front().series.y, decimal.series.y);
    EXPECT_EQ(parse_jcamp(jcamp_text(decimal), "d.jdx").front().series.x, decimal.series.x);

    // The independent reader. It reads (XY..XY) pairs only under ##XYDATA= and ##PEAK TABLE=, not
    // under the standard's ##XYPOINTS=, so it is given those files with that one label changed.
    QStringList forChecking;
    // The list stays parallel to `files`. A changed copy gets a new name, so the original is kept,
    // and the answer is looked up under the name actually passed.
    for (const QString& file : files) {
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray text = written.readAll();
        forChecking << (text.contains("##XYPOINTS=")
                            ? writeTemporary(
                                  QFileInfo(file).fileName() + ".peaks",
                                  QByteArray(text).replace("##XYPOINTS=", "##PEAK TABLE="))
                            : file);
    }
    // One run reads the whole list, and the answer is an object with an entry for each path.
    const reference::Answer answer = reference::jcampconverter(forChecking);
    // Skipping here still leaves the checks of our own reader above in force.
    if (!answer.missing.isEmpty())
        GTEST_SKIP() << answer.missing.toStdString();
    const QJsonObject parsed = answer.json.object();
    for (qsizetype f = 0; f < files.size(); ++f) {
        const QJsonArray entries = parsed[forChecking[f]].toArray();
        // The link file is last and must give one entry per spectrum, while the others must give
        // exactly one.
        const bool link = f == files.size() - 1;
        ASSERT_EQ(entries.size(), link ? static_cast<qsizetype>(spectra.size()) : 1) << f;
        for (qsizetype e = 0; e < entries.size(); ++e) {
            // Inside the link file the entry number picks the spectrum; for a single file the file
            // number does.
            const JcampSpectrum& ours = spectra[static_cast<std::size_t>(link ? e : f)];
            SCOPED_TRACE(ours.series.title.toStdString());
            const QJsonObject entry = entries[e].toObject();
            EXPECT_EQ(entry["title"].toString(), ours.series.title);
            EXPECT_EQ(entry["dataType"].toString(), ours.data_type);
            const QJsonArray inner = entry["spectra"].toArray();
            ASSERT_EQ(inner.size(), 1);
            const QJsonObject data = inner[0].toObject();
            EXPECT_EQ(data["xUnits"].toString(), ours.series.x_units);
            EXPECT_EQ(data["yUnits"].toString(), ours.series.y_units);
            reference::expect_values(ours.series.x, reference::json_values(data["x"]), "x");
            reference::expect_values(ours.series.y, reference::json_values(data["y"]), "y");
        }
    }
}

TEST(JcampReader, ReadsEveryCompressedFormOfTheSameData) {
    // The names are those of the prepared files: plain numbers, packed, squeezed and difference
    // forms, the last two also with repeat counts.
    const QStringList forms = {"affn", "pac", "sqz", "sqzdup", "dif", "difdup"};
    QStringList files;
    std::vector<double> x;
    for (int i = 0; i < 12; ++i)
        x.push_back(100.0 + i);
    for (const QString& form : forms) {
        const QString path = reference::testFile("jcamp/" + form + ".jdx");
        files << path;
        const std::vector<JcampSpectrum> read = read_jcamp_file(path);
        ASSERT_EQ(read.size(), 1u) << form.toStdString();
        // Exact equality is right here, as the expected values have short decimal forms or are
        // whole.
        EXPECT_EQ(read[0].series.y, HAND_WRITTEN_Y) << form.toStdString();
        EXPECT_EQ(read[0].series.x, x) << form.toStdString();
        EXPECT_EQ(read[0].series.y_units, JCAMP_ABSORBANCE);
    }
    const std::vector<JcampSpectrum> pairs =
        read_jcamp_file(reference::testFile("jcamp/xypoints.jdx"));
    ASSERT_EQ(pairs.size(), 1u);
    // The gaps of 1.5, 1.5 and 7 show that x comes from the pairs and is not computed from a
    // constant step.
    EXPECT_EQ(pairs[0].series.x, (std::vector<double>{400.0, 401.5, 403.0, 410.0}));
    EXPECT_EQ(pairs[0].series.y, (std::vector<double>{0.125, 0.25, -0.075, 1.5}));
    EXPECT_EQ(pairs[0].version, "5.01");
    const std::vector<JcampSpectrum> link = read_jcamp_file(reference::testFile("jcamp/link.jdx"));
    // The blocks inside a link file come back in their order as separate spectra.
    ASSERT_EQ(link.size(), 2u);
    EXPECT_EQ(link[0].series.title, "first");
    EXPECT_EQ(link[0].series.y, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(link[1].series.x, (std::vector<double>{500, 510}));

    // The hand-written fixtures mean to the independent reader what they mean to ours.
    const reference::Answer answer = reference::jcampconverter(files);
    if (!answer.missing.isEmpty())
        GTEST_SKIP() << answer.missing.toStdString();
    for (const QString& file : files) {
        // The path leads from the file to its first entry and from there to the first spectrum in
        // it.
        const QJsonObject data =
            answer.json.object()[file].toArray()[0].toObject()["spectra"].toArray()[0].toObject();
        EXPECT_EQ(reference::json_values(data["y"]), HAND_WRITTEN_Y) << file.toStdString();
    }
}

// A well-formed file to break, line by line (line numbers as in the messages).
QByteArray goodFile() {
    return "##TITLE=t\n"                   // 1
           "##JCAMP-DX=4.24\n"             // 2
           "##DATA TYPE=UV/VIS SPECTRUM\n" // 3
           "##XUNITS=NANOMETERS\n"         // 4
           "##YUNITS=ABSORBANCE\n"         // 5
           "##XFACTOR=1\n"                 // 6
           "##YFACTOR=1\n"                 // 7
           "##FIRSTX=1\n"                  // 8
           "##LASTX=8\n"                   // 9
           "##NPOINTS=8\n"                 // 10
           "##XYDATA=(X++(Y..Y))\n"        // 11
           "1A0JJ\n"                       // 12: 10 11 12 (DIF: check value next)
           "3A2JJ\n"                       // 13: check 12, 13 14
           "5A4J1\n"                       // 14: check 14, 25
           "6B5@@\n"                       // 15: check 25, 0 0
           "##END=\n";                     // 16
}

// Replaces one line of the good file, with lines counted from 1 as in the messages. The text may
// itself hold line breaks, and the lines after it then move down.
QByteArray changed(int line, const QByteArray& text) {
    QList<QByteArray> lines = goodFile().split('\n');
    lines[line - 1] = text;
    return lines.join('\n');
}

TEST(JcampReader, RefusesWhatItCannotReadWithTheLine) {
    // Also stops the test if the unbroken file is not read, since a refusal below could then come
    // from something other than the change.
    ASSERT_EQ(parse_jcamp(goodFile(), "good.jdx")[0].series.y,
              (std::vector<double>{10, 11, 12, 13, 14, 25, 0, 0}))
        << "the file the cases break must itself be good";
    // The reader must take CR LF and a lone CR as line ends and give the same values as with LF.
    for (const char* lineEnd : {"\r\n", "\r"}) // as other systems end lines
        EXPECT_EQ(
            parse_jcamp(QByteArray(goodFile()).replace("\n", lineEnd), "good.jdx")[0].series.y,
            parse_jcamp(goodFile(), "good.jdx")[0].series.y);
    // `says` is only a part of the expected message, chosen to hold the line number where there is
    // one, so the rest of the wording may change.
    struct Case {
        const char* name;
        QByteArray text;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"no title first", changed(1, "##ORIGIN=x"),
         "line 1: a JCAMP-DX file starts with ##TITLE="},
        {"not JCAMP-DX", "x,y\n1,2\n", "line 1: this is not a JCAMP-DX file"},
        {"empty", "", "holds no ##TITLE="},
        {"another version", changed(2, "##JCAMP-DX=6.00"), "line 2: JCAMP-DX version"},
        {"no version", changed(2, "##ORIGIN=x"), "line 1: the block has no ##JCAMP-DX="},
        {"multi-dimensional", changed(11, "##NTUPLES=UV/VIS SPECTRUM"), "line 11: ##NTUPLES="},
        {"another variable list", changed(11, "##XYDATA=(X++(R..R))"),
         "line 11: ##XYDATA=(X++(R..R)) is not read"},
        {"peak table", changed(11, "##PEAK TABLE=(XY..XY)"),
         "line 11: ##PEAK TABLE= holds a data form"},
        {"fewer values", changed(15, "6B5@"),
         "line 11: the data hold 7 values where ##NPOINTS= says 8"},
        {"more values", changed(15, "6B5@@A1"),
         "line 15: the data hold more values than ##NPOINTS="},
        {"failed y check", changed(13, "3A3JJ"), "line 13: the y check value 13.0"},
        {"line out of place", changed(14, "7A4J1"),
         "line 14: the line's x value 7.0 does not fall on point 5"},
        {"missing x factor value", changed(6, "##XFACTOR=one"),
         "line 6: ##XFACTOR=one is not a number"},
        {"no first x", changed(8, "##ORIGIN=x"), "line 11: ##XYDATA= needs a ##FIRSTX= record"},
        {"foreign character", changed(13, "3A2J#J"),
         "line 13: the character \"#\" belongs to no data form"},
        {"missing value", changed(13, "3A2 ? J"), "line 13: a missing value"},
        {"difference opens a line", changed(12, "1J0JJ"),
         "line 12: a line's first y value is written in full"},
        {"repeat opens a line", changed(12, "1T"), "line 12: a repeat count (DUP) must follow"},
        {"huge repeat", changed(15, "6B5@s99999999999"), "line 15: the data hold more values"},
        {"cut short", goodFile().left(goodFile().indexOf("##END=")),
         "line 15: the file ends inside the block that starts on line 1"},
        {"text after the end", goodFile() + "##TITLE=again\n",
         "line 17: text follows the last ##END="},
        {"stray text after the end", goodFile() + "junk\n", "line 17: text follows ##END="},
        {"record twice", changed(10, "##LASTX=9"),
         "line 10: the record ##LASTX= appears a second time"},
        {"too many points", changed(10, "##NPOINTS=5000000"),
         "line 10: the file holds more than the 4000000 points"},
        {"no data", changed(11, "##ORIGIN=x").replace("1A0JJ\n3A2JJ\n5A4J1\n6B5@@\n", ""),
         "line 1: the block \"t\" holds no ##XYDATA="},
        {"NUL byte", QByteArray("##TITLE=t\n\0", 11), "NUL bytes"},
        {"two data forms", changed(16, "##XYPOINTS=(XY..XY)\n##END="),
         "line 16: the block holds both"},
        {"blocks miscounted", "##TITLE=l\n##JCAMP-DX=4.24\n##BLOCKS=2\n" + goodFile() + "##END=\n",
         "line 3: ##BLOCKS= says 2 blocks, but the link block holds 1"},
        {"block inside a block", "##TITLE=l\n##JCAMP-DX=4.24\n" + goodFile() + "##END=\n",
         "line 3: a new block (##TITLE=) starts before"},
        {"compressed pairs", "##TITLE=t\n##JCAMP-DX=5.01\n##XYPOINTS=(XY..XY)\n1, A2\n##END=\n",
         "line 4: the character \"A\" of a compressed form"},
        {"odd pairs", "##TITLE=t\n##JCAMP-DX=5.01\n##XYPOINTS=(XY..XY)\n1, 2\n3\n##END=\n",
         "line 5: the last x value has no y value"},
    };
    for (const Case& c : cases) {
        const QString message = readRefusal(c.text);
        // A message begins with the name passed to the parser, so the user can tell which file was
        // refused.
        EXPECT_TRUE(message.startsWith("bad.jdx")) << c.name;
        EXPECT_TRUE(message.contains(c.says)) << c.name << ": " << message.toStdString();
    }
}

TEST(JcampReader, KeepsToRegularFilesOfBoundedSize) {
    const QString folder = test_support::temporaryFolder();
    // Reads a path that has to be refused and returns the message, checking on the way that the
    // error carries the same path.
    const auto message = [](const QString& path) {
        try {
            read_jcamp_file(path);
        } catch (const JcampError& error) {
            EXPECT_EQ(error.path(), path);
            return error.message();
        }
        return QString("read without complaint");
    };
    const QString pipe = folder + "/pipe.jdx";
    // Opening a pipe for reading normally waits for a writer, and there is none here. The reader
    // therefore has to look at the kind of file before it waits, or the test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_TRUE(message(pipe).contains("not a regular file")) << "and did not block";
    EXPECT_TRUE(message(folder).contains("folder"));
    EXPECT_TRUE(message(folder + "/none.jdx").contains("cannot be opened"));
    const QString large = folder + "/large.jdx";
    {
        // The inner block closes the file before it is read.
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over the limit, so the test also fixes where the limit lies.
        ASSERT_TRUE(file.resize(MAX_JCAMP_FILE_SIZE + 1)); // sparse: nothing is written
    }
    EXPECT_TRUE(message(large).contains("larger than 16 MB"));
    // Old files in Latin-1 keep their characters.
    const std::vector<JcampSpectrum> latin =
        parse_jcamp(QByteArray(goodFile()).replace("##TITLE=t", "##TITLE=\xb5mol"), "latin.jdx");
    // The single byte B5 cannot begin a character in UTF-8, so the title has to be read as
    // Latin-1, where it is the micro sign. In UTF-8 the same sign takes the two bytes C2 B5.
    EXPECT_EQ(latin[0].series.title, QString::fromUtf8("\xc2\xb5mol"));
}

} // namespace
