/*
 * Covers three input and output fields: a spin box for colours, a line edit for file names and a
 * numeric display. The colour box takes numbers, texts and a dialog's choice, and shows them all
 * in one form. The line edit filters while typing. The display is checked through what it tells
 * assistive technology and through its pixels on screen, the latter by comparing a changed
 * read-out with a fresh one.
 */
#include "TavrelCommon/Errors.h"
#include "TavrelWidgets/ColourSpinBox.h"
#include "TavrelWidgets/OutputLCD.h"
#include "TavrelWidgets/SaveLineEdit.h"
#include "support/QStringPrinting.h"

#include <QAccessible>
#include <QApplication>
#include <QColorDialog>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

TEST(ColourSpinBox, ShowsColourTextsAsSixUpperCaseDigits) {
    // The hash is optional on input, and short texts are filled with zeros on the left: "#1" is
    // the number 1 and not a shorthand for a repeated digit.
    const std::pair<const char*, const char*> cases[] = {
        {"#ff8000", "#FF8000"}, {"00ff00", "#00FF00"},  {"#000000", "#000000"},
        {"#1", "#000001"},      {"#FFFFFF", "#FFFFFF"},
    };
    ColourSpinBox box;
    for (const auto& [given, shown] : cases) {
        box.setValue(QString(given));
        EXPECT_EQ(box.text(), shown) << given;
    }
    box.setValue(0x39499C);
    EXPECT_EQ(box.text(), "#39499C");
    box.setValue(0);
    EXPECT_EQ(box.text(), "#000000");
}

TEST(ColourSpinBox, RejectsTextsThatAreNoColour) {
    ColourSpinBox box;
    box.setValue(QString("#123456"));
    // "1000000" is valid hexadecimal but one above FFFFFF, the largest colour. The value set
    // before must outlast each refusal.
    for (const char* text : {"#red", "1000000", ""})
        EXPECT_THROW(box.setValue(QString(text)), ValueError) << text;
    EXPECT_EQ(box.text(), "#123456");
}

TEST(ColourSpinBox, TakesTheColourChosenInTheDialog) {
    ColourSpinBox box;
    box.setValue(QString("#102030"));
    QString title;
    QColor initial;
    // pickColour() does not return until its dialog closes, so the answer is queued beforehand and
    // runs within the dialog's own event loop. Results are copied out, as the dialog may be gone
    // afterwards.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        initial = dialog->currentColor();
        dialog->setCurrentColor(QColor("#ff8000"));
        dialog->accept();
    });
    box.pickColour();
    EXPECT_EQ(title, "Select a Colour");
    EXPECT_EQ(initial, QColor("#102030"));
    EXPECT_EQ(box.text(), "#FF8000");

    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    box.pickColour(); // cancelled: the colour stays
    EXPECT_EQ(box.text(), "#FF8000");
}

TEST(SaveLineEdit, RefusesCharactersFileNamesCannotContain) {
    SaveLineEdit edit;
    QTest::keyClicks(&edit, "spectrum 1");
    EXPECT_EQ(edit.text(), "spectrum 1");
    // The bad character is typed between two good ones, to show that it alone is dropped and
    // typing goes on after it.
    for (const QChar bad : QString(R"(\/:*?"<>|)")) {
        edit.clear();
        QTest::keyClicks(&edit, QString("a") + bad + "b");
        EXPECT_EQ(edit.text(), "ab") << bad.toLatin1();
    }
    EXPECT_EQ(edit.toolTip(), R"(Cannot contain any of the following: \ / : * ? " < > |)");
    EXPECT_EQ(edit.placeholderText(), "Enter file name");
}

TEST(OutputLCD, ShowsDashesUntilAValueArrives) {
    OutputLCD lcd;
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&lcd)->text(QAccessible::Name), "--.---");
    EXPECT_EQ(lcd.digitCount(), 7);
    EXPECT_EQ(lcd.segmentStyle(), QLCDNumber::Flat);
    EXPECT_EQ(lcd.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

// Assistive technology reads what the display shows, whichever way it was given.
TEST(OutputLCD, ItsAccessibleNameIsTheValueShown) {
    OutputLCD lcd("0", 9);
    // The cases cover display() for integers, reals and text, because a name updated for only one
    // of them would leave a stale value to be read out.
    const struct {
        const char* name;
        std::function<void()> show;
        QString read;
    } cases[] = {
        {"count", [&] { lcd.display(123456); }, "123456"},
        {"negative count", [&] { lcd.display(-42); }, "-42"},
        {"decimal", [&] { lcd.display(512.25); }, "512.25"},
        {"text", [&] { lcd.display(QString("---.-")); }, "---.-"},
        {"zero", [&] { lcd.display(0); }, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        EXPECT_EQ(QAccessible::queryAccessibleInterface(&lcd)->text(QAccessible::Name), c.read);
    }
}

// A read-out whose value changes shows on screen exactly what one that showed the new value from
// the start shows: nothing of the old digits stays, and the background beneath it (its own when
// opaque, its parent's when it has none) is painted whole.
TEST(OutputLCD, ANewValueRepaintsTheWholeReadOut) {
    // Only a fully opaque background may set WA_OpaquePaintEvent, which tells Qt not to paint what
    // lies beneath. With a half transparent one or none, the parent's red has to be painted first,
    // or old digits would show through.
    const struct {
        const char* name;
        const char* style;
        bool opaque;
    } cases[] = {
        {"opaque background",
         "#holder { background: #ff0000; } "
         "OutputLCD { background-color: #0000ff; border-style: none; }",
         true},
        {"half transparent background",
         "#holder { background: #ff0000; } "
         "OutputLCD { background-color: rgba(0, 0, 255, 128); }",
         false},
        {"no background of its own", "#holder { background: #ff0000; }", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Shows one value, lets it reach the screen, then shows another. The first processEvents()
        // matters: without it both values could merge into a single paint and nothing old would be
        // there to erase.
        const auto show = [&](const QString& first, const QString& then) {
            auto holder = std::make_unique<QWidget>();
            holder->setObjectName("holder");
            holder->setStyleSheet(c.style);
            auto* lcd = new OutputLCD(first, 9, holder.get());
            lcd->setGeometry(10, 10, 220, 60);
            holder->resize(240, 80);
            holder->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(holder.get()));
            QApplication::processEvents();
            lcd->display(then);
            QApplication::processEvents();
            EXPECT_EQ(lcd->testAttribute(Qt::WA_OpaquePaintEvent), c.opaque);
            // The holder owns the display, so it is handed back along with the plain pointer to
            // keep that valid.
            return std::pair{std::move(holder), lcd};
        };
        // Grabs from the screen, not with QWidget::grab(), which would paint the widget afresh and
        // hide left-over pixels. x() and y() fit as window coordinates because the display is a
        // direct child of the window.
        const auto screen_of = [](QWidget* widget) {
            return QApplication::primaryScreen()
                ->grabWindow(widget->window()->winId(), widget->x(), widget->y(), widget->width(),
                             widget->height())
                .toImage();
        };
        // Nine eights light every segment and the 1 that follows needs only two, so nearly all of
        // the old picture has to vanish.
        const auto [changed_holder, changed] = show("888888888", "1");
        const auto [fresh_holder, fresh] = show("1", "1");
        EXPECT_EQ(screen_of(changed), screen_of(fresh));
    }
}
