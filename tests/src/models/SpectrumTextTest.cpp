// Which characters names and notes may hold, and that a journal holding a refused name is refused.
#include "support/SimulatedInstrumentFixture.h"
#include "support/TestSupport.h"

#include "TavrelCommon/Errors.h"
#include "models/ScanJournal.h"
#include "models/data_models/SpectrumText.h"

#include <gtest/gtest.h>

// A row goes through both checks, because they differ: a line feed or tab is refused in a name but
// accepted in notes, while a carriage return is refused in both.
TEST(SpectrumText, NamesAndNotesRefuseControlAndDirectionCharacters) {
    struct Case {
        QString text;
        std::optional<QString> name; // the name's problem, if any
        bool notes_ok;
    };
    // The direction characters mark the ends of two refused ranges, U+202A to U+202E and U+2066 to
    // U+2069. The last row holds U+2065 and U+202F, the direct neighbours, which must pass.
    const Case cases[] = {
        {"Blank 1", std::nullopt, true},
        {QString::fromUtf8("Probe µ, \"dilute\" 🧪"), std::nullopt, true},
        {"", std::nullopt, true},
        {QString("a") + QChar(0) + "b", "the name holds the control character U+0000", false},
        {"line\nbreak", "the name holds the control character U+000A", true},
        {"tab\there", "the name holds the control character U+0009", true},
        {"cr\rhere", "the name holds the control character U+000D", false},
        {QString("esc") + QChar(0x1B), "the name holds the control character U+001B", false},
        {QString("del") + QChar(0x7F), "the name holds the control character U+007F", false},
        {QString(QChar(0x202A)), "the name holds the text-direction character U+202A", false},
        {QString(QChar(0x202E)), "the name holds the text-direction character U+202E", false},
        {QString(QChar(0x2066)), "the name holds the text-direction character U+2066", false},
        {QString(QChar(0x2069)), "the name holds the text-direction character U+2069", false},
        {QString(QChar(0x2065)) + QChar(0x202F) + QChar(0x200F), std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(spectrum_name_problem(c.text), c.name);
        // Compares just whether there is a problem; the wording for notes is checked once, after
        // the loop.
        EXPECT_EQ(!spectrum_notes_problem(c.text).has_value(), c.notes_ok);
    }
    EXPECT_EQ(spectrum_notes_problem("a\vb"), "the notes hold the control character U+000B");
}

TEST(SpectrumText, AJournalWhoseNameHoldsAControlCharacterIsRefused) {
    const QString folder = test_support::temporaryFolder();
    ScanJournal journal(folder, ScanJournal::Sync::System);
    // The journal takes this name without complaint, and so does beginRun below, so the refusal
    // has to come from the reader.
    journal.setMeasurementName(QString("Dye") + QChar(7));
    Spectrum run;
    run.name = "Absorbance 3";
    run.measurement_type = "Absorbance";
    run.timestamp = "2024-05-01 12:00:00";
    run.colour = "#a1b2c3";
    run.settings = scanSettings("Absorbance", 400, 402);
    run.index = 3;
    TavrelFluorometerDetails device;
    device.address = "/dev/ttyACM0";
    device.product_id = "TSF-A200";
    device.serial_no = 1;
    // Without a started run there would be no file to read, so the test stops here on failure.
    ASSERT_TRUE(journal.beginRun(run, device));
    ASSERT_TRUE(journal.appendPoint(400, 1000));
    // The number is the run's index set above. The path is asked for while the run is still open.
    const QString path = journal.runPath(3);
    journal.endRun();
    try {
        read_scan_journal(path);
        FAIL() << "the journal was read";
    } catch (const ValueError& error) {
        EXPECT_TRUE(error.message().contains("line 1: the name holds the control character U+0007"))
            << error.message().toStdString();
    }
}
