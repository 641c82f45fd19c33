/*
 * Checks the table that ties each MeasurementKind to its text, value function, factory, axis and
 * instrument needs. Rows are looked up by kind and by text, their value functions are compared
 * with the computations of the measurement classes, and their factories are run on a simulated
 * fluorometer and photometer. The last test follows the same path from a Spectrum, which finds its
 * kind by its type text and recomputes its values from counts and reference.
 */
#include "support/SimulatedInstrumentFixture.h"

#include "models/AbsorbanceMeasurement.h"
#include "models/EmissionMeasurement.h"
#include "models/ExcitationMeasurement.h"
#include "models/FluorescenceMeasurement.h"
#include "models/KineticsMeasurement.h"
#include "models/MeasurementKind.h"
#include "models/TransmissionMeasurement.h"

#include "TavrelCommon/Errors.h"

#include <QSet>

#include <gtest/gtest.h>

TEST(MeasurementKindTable, EveryKindHasOneRowFoundByItsExactText) {
    const MeasurementKind all[] = {MeasurementKind::Absorbance,
                                   MeasurementKind::Transmission,
                                   MeasurementKind::Emission,
                                   MeasurementKind::Excitation,
                                   MeasurementKind::AbsorbanceKinetics,
                                   MeasurementKind::TransmissionKinetics,
                                   MeasurementKind::FluorescenceKinetics};
    // Equal sizes, together with the lookup of every listed kind below, leave no room for an extra
    // or doubled row. A new kind has to be added to this list as well.
    ASSERT_EQ(measurement_kinds().size(), std::size(all));
    QSet<QString> texts;
    for (const MeasurementKind kind : all) {
        const MeasurementKindInfo& info = kind_info(kind);
        EXPECT_EQ(info.kind, kind);
        texts << info.text;
        EXPECT_EQ(kind_from_text(info.text), kind) << info.text.toStdString();
        // Compares addresses: both lookups must return the row in the table itself, not a copy.
        EXPECT_EQ(find_kind(info.text), &info);
    }
    // A set drops duplicates, so seven entries mean that no two kinds share a text.
    EXPECT_EQ(texts.size(), std::ssize(all));
    // The order counts here too, not just the contents.
    EXPECT_EQ(measurement_kind_texts(),
              QStringList({"Absorbance", "Transmission", "Fluorescence Emission",
                           "Fluorescence Excitation", "Absorbance Kinetics",
                           "Transmission Kinetics", "Fluorescence Kinetics"}));
    // Lookup is exact: wrong case, a trailing space or a shortened name gives nullopt rather than
    // the nearest kind.
    for (const char* other : {"", "absorbance", "Absorbance ", "Emission", "Counts"})
        EXPECT_EQ(kind_from_text(other), std::nullopt) << other;
}

// The table's value function is the one the scans and a later reference use: it never differs
// from each kind's own computation, also where the logarithm or the division is not defined.
TEST(MeasurementKindTable, ValueFunctionsAgreeWithEachKindsComputation) {
    // Besides ordinary pairs these hold a zero sample, a zero reference and negative counts. In
    // {-5, -10} the ratio is positive although both counts are negative. NaN equals nothing, so
    // EXPECT_EQ also requires that none of these pairs gives NaN.
    const std::pair<qint64, qint64> pairs[] = {{1000, 2000}, {2000, 1000}, {0, 1000}, {1000, 0},
                                               {-5, 1000},   {-5, -10},    {0, 0},    {100, 300}};
    for (const auto& [sample, reference] : pairs) {
        SCOPED_TRACE(testing::Message() << sample << " / " << reference);
        EXPECT_EQ(kind_info(MeasurementKind::Absorbance).value(sample, reference),
                  AbsorbanceMeasurement::calculateAbsorbance(sample, reference));
        EXPECT_EQ(kind_info(MeasurementKind::Transmission).value(sample, reference),
                  TransmissionMeasurement::calculateTransmission(sample, reference));
        // Fluorescence is a plain difference and may be negative: 100 and 300 give -200.
        for (const MeasurementKind kind : {MeasurementKind::Emission, MeasurementKind::Excitation})
            EXPECT_EQ(kind_info(kind).value(sample, reference), double(sample - reference));
    }
    // The list form stops at the shorter list.
    EXPECT_EQ(kind_values(MeasurementKind::Transmission, {500, 100, 7}, {1000, 1000}),
              QList<double>({50.0, 10.0}));
}

TEST(MeasurementKindTable, FactoriesMakeTheirKindAndRefuseWhatTheInstrumentCannot) {
    SimulatedInstrumentFixture fluorometer;
    SimulatedInstrumentFixture photometer(sim::InstrumentKind::Spectrophotometer);
    for (const MeasurementKindInfo& kind : measurement_kinds()) {
        SCOPED_TRACE(kind.text.toStdString());
        const auto task = kind.make(fluorometer.device(), scanSettings(kind.text, 500, 500), {});
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->settings.measurement_type, kind.text);
        // A trace reads the detector of the kind it follows.
        const bool trace = dynamic_cast<KineticsMeasurement*>(task.get()) != nullptr;
        EXPECT_EQ(trace, kind.x_axis == XAxis::Time);
        // A spectrum shows its fluorescence nature by its class, a trace by the detector it reads.
        // The trace check comes first so that the detector comparison is made for traces only.
        const bool fluorescence =
            dynamic_cast<FluorescenceMeasurement*>(task.get()) != nullptr ||
            (trace && task->sipm == task->spectrofluorometer()->emission_detector.get());
        EXPECT_EQ(fluorescence, kind.needs_fluorometer);
        // The refusal comes as a ValueError from the factory itself, before there is a task to
        // run.
        if (kind.needs_fluorometer)
            EXPECT_THROW(kind.make(photometer.device(), scanSettings(kind.text, 500, 500), {}),
                         ValueError);
        else
            EXPECT_NE(kind.make(photometer.device(), scanSettings(kind.text, 500, 500), {}),
                      nullptr);
    }
    // The loop above cannot tell emission from excitation, as both pass as
    // FluorescenceMeasurement, so swapped factories would go unnoticed without this check.
    EXPECT_NE(
        dynamic_cast<ExcitationMeasurement*>(
            kind_info(MeasurementKind::Excitation)
                .make(fluorometer.device(), scanSettings("Fluorescence Excitation", 500, 500), {})
                .get()),
        nullptr);
}

// A spectrum's values come from its counts, through its kind when a reference is attached.
TEST(MeasurementKindTable, SpectrumRecomputesItsValuesThroughItsKind) {
    struct Case {
        const char* name;
        QString type;
        bool with_reference;
        bool is_reference;
        QList<double> values;
    };
    // The counts are 1000 and 0 against references of 2000 and 1000. Absorbance gives log10(2000 /
    // 1000) = 0.301, and 0.0 where the sample is zero; transmission gives 50 % and 0 %; emission
    // gives 1000 - 2000 and 0 - 1000. Without a reference, for a reference itself, or with a type
    // text the table does not know, the counts are used as they are.
    const Case cases[] = {
        {"absorbance", "Absorbance", true, false, {0.3010299956639812, 0.0}},
        {"transmission", "Transmission", true, false, {50.0, 0.0}},
        {"emission", "Fluorescence Emission", true, false, {-1000.0, -1000.0}},
        {"no reference: the counts", "Transmission", false, false, {1000.0, 0.0}},
        {"a reference: its counts", "Absorbance", true, true, {1000.0, 0.0}},
        {"no kind: the counts", "Kinetics", true, false, {1000.0, 0.0}},
    };
    auto reference = std::make_shared<Spectrum>();
    reference->counts = {2000, 1000};
    for (const Case& c : cases) {
        Spectrum spectrum;
        spectrum.measurement_type = c.type;
        spectrum.counts = {1000, 0};
        spectrum.is_reference = c.is_reference;
        if (c.with_reference)
            spectrum.reference = reference;
        // A stale list of another length shows that the values are replaced, not appended to or
        // updated in place.
        spectrum.values = {42.0};
        spectrum.recomputeValues();
        EXPECT_EQ(spectrum.values, c.values) << c.name;
    }
}
