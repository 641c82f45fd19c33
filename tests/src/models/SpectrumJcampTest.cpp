/*
 * Checks that JCAMP-DX files become spectra and that exported spectra come back unchanged. The
 * same data in several compressed forms are compared with the uncompressed fixture, and altered
 * copies of that fixture must be refused with a JcampError whose message starts with the path.
 * Reading gives a list, because one file can hold several spectra.
 */
#include "models/SpectrumJcamp.h"

#include "TavrelProcessing/JcampReader.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// JCAMP_FIXTURES has to expand to a string literal, since QStringLiteral builds its data at
// compile time.
QString fixture(const QString& name) {
    return QStringLiteral(JCAMP_FIXTURES) + "/" + name;
}

// The QFile destructor closes the file on return, so the caller can read it at once. EXPECT is
// used because a fatal ASSERT cannot stand in a function that returns a value.
QString temporaryFile(const QString& name, const QByteArray& bytes) {
    const QString path = test_support::temporaryFolder() + "/" + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

TEST(SpectrumJcamp, EveryCompressedFormOpensAsTheSameValuesOnlySpectrum) {
    // value(0) gives a null pointer for an empty list, which the next line catches before anything
    // is dereferenced.
    const SpectrumPtr plain = read_jcamp_spectra(fixture("affn.jdx")).value(0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->measurement_type, "Absorbance");
    // An imported spectrum has values but no counts, and its origin names the source file without
    // the folder.
    EXPECT_TRUE(plain->counts.isEmpty());
    ASSERT_TRUE(plain->valuesOnly());
    EXPECT_EQ(plain->origin->kind, SpectrumOrigin::Kind::Imported);
    ASSERT_EQ(plain->origin->sources.size(), 1);
    EXPECT_EQ(plain->origin->sources.front().name, "affn.jdx");
    EXPECT_EQ(plain->wavelengths.size(), 12);
    EXPECT_EQ(plain->wavelengths.front(), 100.0);
    EXPECT_EQ(plain->settings.step_wavelength, 1.0);
    for (const char* form : {"pac", "sqz", "sqzdup", "dif", "difdup"}) {
        const QList<SpectrumPtr> read = read_jcamp_spectra(fixture(QString(form) + ".jdx"));
        ASSERT_EQ(read.size(), 1) << form;
        // Compared without tolerance: every form must decode to exactly the same numbers.
        EXPECT_EQ(read[0]->values, plain->values) << form;
        EXPECT_EQ(read[0]->wavelengths, plain->wavelengths) << form;
    }
    const QList<SpectrumPtr> link = read_jcamp_spectra(fixture("link.jdx"));
    ASSERT_EQ(link.size(), 2);
    EXPECT_EQ(link[0]->name, "first");
    EXPECT_EQ(read_jcamp_spectra(fixture("xypoints.jdx")).size(), 1);
}

TEST(SpectrumJcamp, ExportedSpectraOpenAgainWithTheirNameKindTimeAndValues) {
    auto spectrum = std::make_shared<Spectrum>();
    spectrum->name = "Dye, 2 mM";
    spectrum->measurement_type = "Fluorescence Excitation";
    spectrum->timestamp = "2024-05-01 12:34:56";
    for (int i = 0; i < 30; ++i) {
        // Steps of a half are exact in binary, so 400.0 to 414.5 can pass through the file's text
        // and still compare equal.
        spectrum->wavelengths << 400.0 + 0.5 * i;
        spectrum->counts << 1000 + i * i;
    }
    spectrum->recomputeValues();
    const QString path =
        export_jcamp({spectrum}, test_support::temporaryFolder() + "/excitation" + JCAMP_SUFFIX);
    const QList<SpectrumPtr> back = read_jcamp_spectra(path);
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0]->name, spectrum->name);
    EXPECT_EQ(back[0]->measurement_type, spectrum->measurement_type);
    EXPECT_EQ(back[0]->timestamp, spectrum->timestamp);
    EXPECT_EQ(back[0]->wavelengths, spectrum->wavelengths);
    EXPECT_EQ(back[0]->values, spectrum->values);
}

TEST(SpectrumJcamp, WhatIsNoSpectrumOfThisProgramIsRefusedWithTheFile) {
    // A fixture that cannot be opened gives an empty array, which the assertion after the lambda
    // reports.
    const QByteArray affn = [] {
        QFile file(fixture("affn.jdx"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_FALSE(affn.isEmpty());
    struct Case {
        const char* name;
        QByteArray text;
        const char* says;
    };
    const QList<Case> cases = {
        {"micrometres", QByteArray(affn).replace("##XUNITS=NANOMETERS", "##XUNITS=MICROMETERS"),
         "not in nanometres"},
        {"an infrared spectrum",
         QByteArray(affn).replace("##DATA TYPE=UV/VIS SPECTRUM", "##DATA TYPE=INFRARED SPECTRUM"),
         "no measurement of this program"},
        {"a title with a control character",
         QByteArray(affn).replace("##TITLE=", "##TITLE=a\x1b[31m"), "cannot be named so"},
        {"a peak table", QByteArray(affn).replace("##XYDATA=(X++(Y..Y))", "##PEAK TABLE=(XY..XY)"),
         "line"},
    };
    for (const Case& c : cases) {
        // replace changes nothing when its pattern is not found; the case would then test the
        // valid fixture, so this stops it.
        ASSERT_NE(c.text, affn) << c.name;
        const QString path = temporaryFile("bad.jdx", c.text);
        try {
            read_jcamp_spectra(path);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test by itself.
            ADD_FAILURE() << c.name << ": read without complaint";
        } catch (const JcampError& error) {
            EXPECT_TRUE(error.message().startsWith(path)) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(c.says))
                << c.name << ": " << error.message().toStdString();
        }
    }
}

} // namespace
