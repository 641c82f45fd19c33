#include "models/SpectrumProcessing.h"
#include "models/SavedScanFile.h"
#include "models/SpectrumFileReader.h"

#include "TavrelCommon/Errors.h"
#include "TavrelCommon/TextForm.h"
#include "TavrelProcessing/SavitzkyGolay.h"
#include "support/TestSupport.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Exact values as the file writes them, so that not-a-number compares equal to itself.
QStringList writtenTexts(const QList<double>& values) {
    QStringList list;
    for (const double value : values)
        list << format_real(value);
    return list;
}

// A measured absorbance spectrum of a smooth band with a little ripple, 41 points from 400 nm.
SpectrumPtr measured(const QString& name, double height, double start = 400.0) {
    auto spectrum = std::make_shared<Spectrum>();
    spectrum->name = name;
    spectrum->measurement_type = "Absorbance";
    spectrum->timestamp = "2024-05-01 12:00:00";
    spectrum->colour = "#336699";
    spectrum->settings.measurement_type = "Absorbance";
    spectrum->settings.start_wavelength = start;
    spectrum->settings.end_wavelength = start + 20.0;
    spectrum->settings.step_wavelength = 0.5;
    for (int i = 0; i < 41; ++i) {
        const double x = start + 0.5 * i;
        spectrum->wavelengths << x;
        spectrum->counts << 1000 + i;
        spectrum->values << height * std::exp(-std::pow((x - 410.0) / 4.0, 2)) +
                                0.01 * std::sin(3.0 * i);
    }
    return spectrum;
}

// The spectrum saved and read back, as a source opened from its file is.
SpectrumPtr savedAndRead(const SpectrumPtr& spectrum, const QString& folder) {
    return read_spectrum_file(save_spectrum(*spectrum, folder));
}

const RecipeStep SMOOTH{ProcessingOperation::Smooth, {11, 2}};
const RecipeStep FIRST_DERIVATIVE{ProcessingOperation::Derivative, {1, 7, 3}};

} // namespace

// A derivative of a smoothed spectrum: the values are the library's, the sources untouched, and
// the recipe holds the whole chain back to the measured spectrum and its file.
TEST(SpectrumProcessing, AChainRecordsEveryStepBackToTheMeasuredSource) {
    const SpectrumPtr source =
        savedAndRead(measured("Sample", 1.0), test_support::temporaryFolder());
    const QList<double> before = source->values;

    const QList<SpectrumPtr> smoothed = derive_spectra({source}, SMOOTH);
    ASSERT_EQ(smoothed.size(), 1);
    const QList<SpectrumPtr> derived = derive_spectra(smoothed, FIRST_DERIVATIVE);
    ASSERT_EQ(derived.size(), 1);
    const Spectrum& result = *derived.front();

    EXPECT_EQ(source->values, before);
    const std::vector<double> y(source->values.begin(), source->values.end());
    const std::vector<double> once = savitzky_golay(y, 11, 2);
    const std::vector<double> twice = savitzky_golay(once, 7, 3, 1, 0.5);
    EXPECT_EQ(result.values, QList<double>(twice.begin(), twice.end()));
    EXPECT_EQ(result.wavelengths, source->wavelengths);
    EXPECT_TRUE(result.valuesOnly());
    EXPECT_TRUE(result.counts.isEmpty());
    EXPECT_EQ(result.name, "Sample (smoothed) (1st derivative)");
    EXPECT_EQ(result.timestamp, source->timestamp);
    ASSERT_TRUE(result.origin);
    EXPECT_EQ(result.origin->sources, QList<RecipeSource>({{"Sample", source->file_sha256}}));
    EXPECT_EQ(result.origin->steps, QList<RecipeStep>({SMOOTH, FIRST_DERIVATIVE}));
}

// Saved, read back and recomputed from its sources' files, a derived spectrum gives the same
// values and the same file, byte for byte.
TEST(SpectrumProcessing, AReopenedDerivedSpectrumRecomputesToTheSameFile) {
    const QString folder = test_support::temporaryFolder();
    const SpectrumPtr a = savedAndRead(measured("A", 1.0), folder);
    const SpectrumPtr b = savedAndRead(measured("B", 0.5), folder);
    // (A and B smoothed alike, averaged) and their baseline through two wavelengths.
    QList<SpectrumPtr> smoothed = derive_spectra({a}, SMOOTH) + derive_spectra({b}, SMOOTH);
    const SpectrumPtr average = derive_spectra(smoothed, {ProcessingOperation::Mean, {}}).front();
    const SpectrumPtr corrected =
        derive_spectra({average}, {ProcessingOperation::BaselineLine, {401.0, 419.5}}).front();
    EXPECT_EQ(corrected->origin->sources.size(), 2);
    EXPECT_EQ(corrected->origin->steps.size(), 3);
    const QString path = save_spectrum(*corrected, folder);

    const SpectrumPtr reopened = read_spectrum_file(path);
    ASSERT_TRUE(reopened->origin);
    EXPECT_EQ(*reopened->origin, *corrected->origin);
    EXPECT_EQ(writtenTexts(reopened->values), writtenTexts(corrected->values));

    EXPECT_TRUE(recipe_source_changes(*reopened->origin, {a, b}).isEmpty());
    const SpectrumPtr again = apply_recipe({a, b}, reopened->origin->steps);
    EXPECT_EQ(writtenTexts(again->values), writtenTexts(reopened->values));
    const QString againPath = QDir(test_support::temporaryFolder()).filePath("again.csv");
    save_spectrum_to(*again, againPath);
    EXPECT_EQ(test_support::fileContents(againPath), test_support::fileContents(path));
}

// What cannot be done is refused with the reason and makes nothing.
TEST(SpectrumProcessing, WhatCannotBeDoneIsRefusedWithTheReason) {
    const SpectrumPtr a = measured("A", 1.0);
    const SpectrumPtr shifted = measured("Shifted", 1.0, 401.0);
    const SpectrumPtr smoothed = derive_spectra({a}, SMOOTH).front();
    struct Case {
        const char* label;
        QList<SpectrumPtr> spectra;
        RecipeStep step;
        QString reason;
    };
    const QList<Case> cases{
        {"other wavelengths", {a, shifted}, {ProcessingOperation::Difference, {}}, "same x"},
        {"ratio of three", {a, a, shifted}, {ProcessingOperation::Ratio, {}}, "takes 2 spectra"},
        {"mean of one", {a}, {ProcessingOperation::Mean, {}}, "two or more"},
        {"derived differently", {a, smoothed}, {ProcessingOperation::Mean, {}}, "different steps"},
        {"window too long", {a}, {ProcessingOperation::Smooth, {103, 2}}, "at most 101"},
        {"window longer than the spectrum", {a}, {ProcessingOperation::Smooth, {43, 2}}, "41"},
        {"wavelength outside", {a}, {ProcessingOperation::BaselineAt, {300.0}}, "300"},
    };
    for (const Case& c : cases) {
        try {
            derive_spectra(c.spectra, c.step);
            ADD_FAILURE() << c.label << ": done";
        } catch (const ValueError& error) {
            EXPECT_TRUE(error.message().contains(c.reason))
                << c.label << ": " << error.message().toStdString();
        }
    }
}

// A source never saved is named as such; a source whose file changed since is reported.
TEST(SpectrumProcessing, ChangedAndUnsavedSourcesAreNamed) {
    const QString folder = test_support::temporaryFolder();
    const SpectrumPtr unsaved = measured("Unsaved", 1.0);
    const SpectrumPtr saved = savedAndRead(measured("Saved", 1.0), folder);
    const SpectrumPtr difference =
        derive_spectra({unsaved, saved}, {ProcessingOperation::Difference, {}}).front();
    EXPECT_EQ(difference->origin->sources[0].sha256, std::nullopt);
    EXPECT_TRUE(difference->origin->toText().contains("not saved"));
    EXPECT_EQ(difference->name, "Unsaved minus Saved");

    SpectrumPtr edited = savedAndRead(measured("Saved", 1.0), folder);
    edited->notes = "edited since";
    edited = savedAndRead(edited, folder);
    const QStringList changes = recipe_source_changes(*difference->origin, {unsaved, edited});
    ASSERT_EQ(changes.size(), 1);
    EXPECT_TRUE(changes[0].startsWith("source 2 \"Saved\" has changed since"));
    EXPECT_EQ(recipe_source_changes(*difference->origin, {saved}).size(), 1);
}

// A derived spectrum has a colour of its own, apart from its source's and from what another
// operation makes of the same source; a chain turns it again; the same recipe gives the same
// colour, so that a recomputed file is the same; grey and unreadable colours give a colour too.
TEST(SpectrumProcessing, ADerivedSpectrumHasAColourOfItsOwn) {
    const SpectrumPtr source = measured("Sample", 1.0);
    const SpectrumPtr smoothed = derive_spectra({source}, SMOOTH).front();
    const SpectrumPtr derivative = derive_spectra({smoothed}, FIRST_DERIVATIVE).front();
    const SpectrumPtr direct = derive_spectra({source}, FIRST_DERIVATIVE).front();
    const QStringList colours{source->colour, smoothed->colour, derivative->colour, direct->colour};
    EXPECT_EQ(QSet<QString>(colours.begin(), colours.end()).size(), colours.size())
        << colours.join(" ").toStdString();
    EXPECT_EQ(source->colour, "#336699"); // untouched
    EXPECT_EQ(apply_recipe({source}, {SMOOTH, FIRST_DERIVATIVE})->colour, derivative->colour);
    // The source's saturation and lightness are kept.
    EXPECT_EQ(QColor(smoothed->colour).hslSaturation(), QColor(source->colour).hslSaturation());
    EXPECT_NEAR(QColor(smoothed->colour).lightness(), QColor(source->colour).lightness(), 1);

    for (const QString& colour :
         {QString("#000000"), QString("#808080"), QString("not a colour")}) {
        const QString derived = derived_colour(colour, ProcessingOperation::Mean);
        SCOPED_TRACE(colour.toStdString());
        EXPECT_TRUE(QColor::fromString(derived).isValid());
        EXPECT_GT(QColor(derived).hslSaturation(), 100);
    }
}
