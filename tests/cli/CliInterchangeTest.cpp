// lumivane-cli peaks and export on spectrum files the program wrote; every exported file is read
// back by our JCAMP-DX reader and by an independent one.
#include "CliProcess.h"
#include "models/MeasurementKind.h"
#include "models/SavedScanFile.h"
#include "models/SpectrumJcamp.h"

#include "TavrelProcessing/JcampReader.h"
#include "support/TestSupport.h"
#include "tests/TavrelProcessing/ReferencePrograms.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A spectrum of the kind with a band at 450 nm and a smaller one at 520 nm; against a reference
// (its values the kind's) or without one (its values the counts).
SpectrumPtr bandSpectrum(const MeasurementKindInfo& kind, bool withReference) {
    // Only the fields that the kind uses are filled: light source and excitation wavelength where
    // the kind chooses a light source, the measuring wavelength where it holds one. The others
    // keep their defaults.
    auto spectrum = std::make_shared<Spectrum>();
    spectrum->name = kind.title + (withReference ? " against blank" : " counts");
    spectrum->measurement_type = kind.text;
    spectrum->timestamp = "2024-05-01 12:00:00";
    spectrum->colour = "#336699";
    MeasurementSettings& settings = spectrum->settings;
    settings.measurement_type = kind.text;
    settings.start_wavelength = 400;
    settings.end_wavelength = 600;
    settings.step_wavelength = 0.5;
    settings.accumulation = settings.averaging = 1;
    settings.light_power = 100;
    if (kind.chooses_light_source) {
        settings.light_source = 1;
        settings.excite_wavelength = 350;
    }
    if (kind.holds_measure_wavelength)
        settings.measure_wavelength = 620;
    // Copied before any points are added, so the reference shares the settings but starts with
    // empty data of its own.
    auto reference = std::make_shared<Spectrum>(*spectrum);
    reference->name = "Blank";
    reference->is_reference = true;
    // 401 points, from 400 nm to 400 + 0.5 x 400 = 600 nm.
    for (int i = 0; i <= 400; ++i) {
        const double nm = 400.0 + 0.5 * i;
        // Two Gaussian bands, of height 1 at 450 nm and 0.4 at 520 nm. They lie far enough apart
        // that each is practically zero at the other's peak.
        const double band =
            std::exp(-std::pow((nm - 450) / 10, 2)) + 0.4 * std::exp(-std::pow((nm - 520) / 12, 2));
        spectrum->wavelengths << nm;
        reference->wavelengths << nm;
        // The reference rises slowly from 30000 to 30400 counts, so a mix-up of points would
        // change the values.
        reference->counts << 30000 + i;
        // Fluorescence adds light: 200 counts of background and 9200 at 450 nm. The other kinds
        // lose light: 30000 counts without a band and 30000 x 10^-1 = 3000 at 450 nm.
        spectrum->counts << std::llround(kind.needs_fluorometer ? 200 + 9000 * band
                                                                : 30000 * std::pow(10, -band));
    }
    if (withReference)
        spectrum->reference = reference;
    // Comes last, because the values depend on the counts and on whether a reference is set.
    spectrum->recomputeValues();
    return spectrum;
}

// Takes each kind with a JCAMP-DX form, with and without a reference, through saving, export and
// reading back. The expected spectra come from memory, not from the saved files, so a loss at any
// of these stages shows up.
TEST(LumivaneCliInterchange, ExportWritesJcampThatBothReadersReadBack) {
    const QString folder = test_support::temporaryFolder();
    QStringList sources;
    std::vector<JcampSpectrum> expected;
    for (const MeasurementKindInfo& kind : measurement_kinds()) {
        // Time traces must be refused with an exception and are left out of the files to export.
        if (kind.x_axis == XAxis::Time) { // traces have no JCAMP-DX form
            EXPECT_THROW(jcamp_spectrum(*bandSpectrum(kind, true)), ValueError)
                << kind.text.toStdString();
            continue;
        }
        for (const bool withReference : {true, false}) {
            const SpectrumPtr spectrum = bandSpectrum(kind, withReference);
            // sources and expected grow in step, so the same index means the same spectrum in
            // both. The checks below rely on that.
            sources << save_spectrum(*spectrum, folder);
            expected.push_back(jcamp_spectrum(*spectrum));
            EXPECT_EQ(expected.back().data_type, kind.jcamp_data_type);
            EXPECT_EQ(expected.back().series.y_units,
                      withReference ? kind.jcamp_y_units : JCAMP_COUNTS);
        }
    }
    QStringList exported;
    for (const QString& source : sources) {
        // Without --output the export lands beside its source, with .jdx in place of the last
        // suffix, and the path is printed on standard output.
        const CliRun run = runCli({"export", source, "--format", "jcamp"});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        exported << run.out.trimmed();
        EXPECT_EQ(exported.last(),
                  QFileInfo(source).dir().filePath(QFileInfo(source).completeBaseName() + ".jdx"));
    }
    // Several sources with one --output are written into a single link file, in the order they
    // were given.
    const QString link = folder + "/all.jdx";
    const CliRun all = runCli(QStringList{"export"} + sources +
                              QStringList{"--format", "jcamp", "--output", link});
    ASSERT_EQ(all.status, 0) << all.err.toStdString();
    EXPECT_EQ(all.out.trimmed(), link);

    // Ours reads each file and the link file back to the values, types and units written.
    const std::vector<JcampSpectrum> linked = read_jcamp_file(link);
    // Must hold before the loop, which indexes linked by the positions of expected.
    ASSERT_EQ(linked.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].series.title.toStdString());
        // A file exported from one source holds one spectrum, so the first is taken.
        const JcampSpectrum one = read_jcamp_file(exported[static_cast<qsizetype>(i)]).front();
        for (const JcampSpectrum& read : {one, linked[i]}) {
            EXPECT_EQ(read.series.title, expected[i].series.title);
            EXPECT_EQ(read.data_type, expected[i].data_type);
            EXPECT_EQ(read.series.x_units, JCAMP_NANOMETERS);
            EXPECT_EQ(read.series.y_units, expected[i].series.y_units);
            reference::expect_values(expected[i].series.x, read.series.x, "x");
            reference::expect_values(expected[i].series.y, read.series.y, "y");
        }
    }

    // So does the independent reader.
    const reference::Answer answer = reference::jcampconverter(exported + QStringList{link});
    // The independent reader is an outside program that may not be installed. The test is then
    // skipped here, after the checks with our own reader have already run.
    if (!answer.missing.isEmpty())
        GTEST_SKIP() << answer.missing.toStdString();
    // Runs one step past the exported files on purpose: the last turn, f == exported.size(),
    // stands for the link file.
    for (qsizetype f = 0; f <= exported.size(); ++f) {
        const bool isLink = f == exported.size();
        const QJsonArray entries = answer.json.object()[isLink ? link : exported[f]].toArray();
        // A single file has one entry, the link file one for each expected spectrum.
        ASSERT_EQ(entries.size(), isLink ? static_cast<qsizetype>(expected.size()) : 1);
        for (qsizetype e = 0; e < entries.size(); ++e) {
            // In the link file the entry number picks the spectrum. In a single file e is always
            // 0, so the file number does.
            const JcampSpectrum& ours = expected[static_cast<std::size_t>(isLink ? e : f)];
            SCOPED_TRACE(ours.series.title.toStdString());
            const QJsonObject entry = entries[e].toObject();
            EXPECT_EQ(entry["title"].toString(), ours.series.title);
            EXPECT_EQ(entry["dataType"].toString(), ours.data_type);
            const QJsonObject data = entry["spectra"].toArray()[0].toObject();
            EXPECT_EQ(data["yUnits"].toString(), ours.series.y_units);
            reference::expect_values(ours.series.x, reference::json_values(data["x"]), "x");
            reference::expect_values(ours.series.y, reference::json_values(data["y"]), "y");
        }
    }
}

// Covers an output that already exists, one that is a dangling link, a source that cannot be read
// and wrong usage. Failures of the work itself end with status 1, misuse of the command line with
// status 2.
TEST(LumivaneCliInterchange, ExportReplacesNothingAndSaysWhy) {
    const QString folder = test_support::temporaryFolder();
    const QString source =
        save_spectrum(*bandSpectrum(kind_info(MeasurementKind::Absorbance), true), folder);
    const QString taken = folder + "/taken.jdx";
    QFile file(taken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("mine");
    file.close();
    const QString link = folder + "/link.jdx";
    // The link points to a file that does not exist. QFile::exists follows links and says false
    // for this one, so a plain existence check would not notice that the name is taken.
    ASSERT_TRUE(QFile::link(folder + "/elsewhere.jdx", link));

    for (const QString& output : {taken, link}) {
        const CliRun run = runCli({"export", source, "--format", "jcamp", "--output", output});
        EXPECT_EQ(run.status, 1) << output.toStdString();
        EXPECT_TRUE(run.err.contains(output)) << run.err.toStdString();
        // Standard output carries only the paths of written files, so it stays empty after a
        // refusal.
        EXPECT_TRUE(run.out.isEmpty());
    }
    EXPECT_EQ(test_support::fileContents(taken), "mine");
    // Opening the link for writing would have created its target.
    EXPECT_FALSE(QFile::exists(folder + "/elsewhere.jdx")) << "written through the link";

    // A file that is not a spectrum is named with its line; nothing is written.
    const QString bad = folder + "/bad.csv";
    QFile badFile(bad);
    ASSERT_TRUE(badFile.open(QIODevice::WriteOnly));
    // The header is that of a spectrum, but the value x is not a number.
    badFile.write("Wavelength (nm),Absorbance\r\n400.0,x\r\n");
    badFile.close();
    const CliRun refused = runCli({"export", bad, "--format", "jcamp"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains(bad)) << refused.err.toStdString();
    EXPECT_FALSE(QFile::exists(folder + "/bad.jdx"));

    // Usage errors: another format, several files without --output.
    EXPECT_EQ(runCli({"export", source, "--format", "csv"}).status, 2);
    EXPECT_EQ(runCli({"export", source, source, "--format", "jcamp"}).status, 2);
}

// The output is tab-separated: a header, then one row for each peak. The line counts below
// therefore include the header.
TEST(LumivaneCliInterchange, PeaksPrintsTheTableTheWindowCopies) {
    const QString folder = test_support::temporaryFolder();
    const QString source =
        save_spectrum(*bandSpectrum(kind_info(MeasurementKind::Absorbance), true), folder);

    // A prominence of 0.1 keeps both bands, about 1 and 0.4 high, and drops the tiny ripples left
    // by rounding the counts to whole numbers.
    const CliRun maxima = runCli({"peaks", source, "--prominence", "0.1"});
    ASSERT_EQ(maxima.status, 0) << maxima.err.toStdString();
    const QStringList lines = maxima.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << maxima.out.toStdString();
    EXPECT_EQ(lines[0], "Wavelength (nm)\tAbsorbance\tProminence");
    EXPECT_TRUE(lines[1].startsWith("450.0\t")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("520.0\t")) << lines[2].toStdString();

    // The bands lie 70 nm or 140 points apart, closer than 200, so only the higher one remains
    // beside the header.
    const CliRun close = runCli({"peaks", source, "--distance", "200", "--prominence", "0.1"});
    ASSERT_EQ(close.status, 0);
    EXPECT_EQ(close.out.split('\n', Qt::SkipEmptyParts).size(), 2) << "the higher band stays\n"
                                                                   << close.out.toStdString();

    // Between two bands there is one dip; the falling flanks towards the ends of the range do not
    // count as minima.
    const CliRun minima = runCli({"peaks", source, "--minima", "--prominence", "0.1"});
    ASSERT_EQ(minima.status, 0);
    const QStringList dips = minima.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(dips.size(), 2) << minima.out.toStdString();
    // The first column is the wavelength. Only its range is checked, as the lowest point between
    // the bands depends on their overlap and on rounding.
    const double dip = dips[1].section('\t', 0, 0).toDouble();
    EXPECT_TRUE(dip > 450 && dip < 520) << "the dip between the bands\n"
                                        << minima.out.toStdString();

    // A distance of 0 and a negative prominence are usage errors, while a missing file is a
    // failure of the run.
    EXPECT_EQ(runCli({"peaks", source, "--distance", "0"}).status, 2);
    EXPECT_EQ(runCli({"peaks", source, "--prominence", "-1"}).status, 2);
    const CliRun missing = runCli({"peaks", folder + "/none.csv"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.contains("none.csv")) << missing.err.toStdString();
}

} // namespace
