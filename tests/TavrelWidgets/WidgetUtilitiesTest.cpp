/*
 * Checks the helpers that centre a widget and set its hover tips, and the contents of the
 * ErrorDialog. Centring is compared with a floor division worked out here from the primary
 * screen's size, so the test holds on any screen. The dialog is only built and inspected, never
 * shown.
 */
#include "TavrelWidgets/WidgetUtilities.h"
#include "TavrelWidgets/ErrorDialog.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

// A widget whose size hint is chosen by the test, since the centring works from the hint and not
// from the actual size.
class HintedWidget : public QWidget {
public:
    explicit HintedWidget(QSize hint) : hint_(hint) {}
    QSize sizeHint() const override { return hint_; }

private:
    QSize hint_;
};

// Floor division by two, as the centring rule demands for negative values too.
int floorHalf(int value) {
    // Integer division would round towards zero: -1 / 2 is 0, while the floor of -0.5 is -1.
    return int(std::floor(value / 2.0));
}

} // namespace

TEST(FindCentredPosition, CentresTheSizeHintOnThePrimaryScreenRoundingDown) {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // Covers hints smaller and larger than the screen with odd and even differences. A difference
    // of 5 gives 2, one of -1 gives -1 and one of -3 gives -2.
    const QSize hints[] = {{801, 601},
                           {screen.width() - 5, screen.height() - 6},
                           {screen.width() + 1, screen.height() + 3},
                           {screen.width() + 2, 1}};
    for (const QSize& hint : hints) {
        HintedWidget widget(hint);
        // An arbitrary position, so that the check below notices if the function moves the widget
        // and does not just return a point.
        widget.move(17, 23);
        EXPECT_EQ(find_centred_position(&widget),
                  QPoint(floorHalf(screen.width() - hint.width()),
                         floorHalf(screen.height() - hint.height())))
            << hint.width() << "x" << hint.height();
        EXPECT_EQ(widget.pos(), QPoint(17, 23)); // not moved
    }
    // A widget one pixel wider than the screen lands half a pixel off, rounded down.
    HintedWidget wide(QSize(screen.width() + 1, screen.height() + 1));
    EXPECT_EQ(find_centred_position(&wide), QPoint(-1, -1));
}

TEST(SetHoverTips, GivesEveryWidgetTheSameToolAndStatusTip) {
    QLabel label;
    QPushButton button;
    QAction action(nullptr);
    set_hover_tips("Start reading from the SiPM.", &label, &button, &action);
    // QAction is not a QWidget. QObject is the common base, so the tips are read by property name.
    for (QObject* object : {static_cast<QObject*>(&label), static_cast<QObject*>(&button),
                            static_cast<QObject*>(&action)}) {
        EXPECT_EQ(object->property("toolTip").toString(), "Start reading from the SiPM.");
        EXPECT_EQ(object->property("statusTip").toString(), "Start reading from the SiPM.");
    }
    // The same function also takes a braced list, and a second call replaces the earlier tips.
    set_hover_tips("Grid", {&label, &button});
    EXPECT_EQ(label.statusTip(), "Grid");
    EXPECT_EQ(button.toolTip(), "Grid");
}

TEST(ErrorDialog, NamesTheSoftwareAndLogAndHoldsTheReportAsDetails) {
    // The report lines bring their own line ends and are joined without a separator; adding one
    // would double the breaks.
    ErrorDialog dialog("Tavrel Lumivane", {"Traceback:\n", "  where 1\n", "ValueError: bad\n"},
                       "/tmp/Tavrel Lumivane.log");
    EXPECT_EQ(dialog.windowTitle(), "Tavrel Lumivane Error");
    EXPECT_EQ(dialog.text(), "Tavrel Lumivane has encountered an unexpected error.\n"
                             "It has been logged in /tmp/Tavrel Lumivane.log");
    EXPECT_EQ(dialog.detailedText(), "Traceback:\n  where 1\nValueError: bad\n");
    EXPECT_EQ(dialog.icon(), QMessageBox::Critical);
    EXPECT_EQ(dialog.standardButtons(), QMessageBox::Ok);
    EXPECT_FALSE(dialog.windowIcon().isNull());
    // QMessageBox creates this text box itself to show the detailed text, so it can only be found
    // as a child.
    const auto* details = dialog.findChild<QTextEdit*>();
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(details->isReadOnly());
    EXPECT_TRUE(details->textInteractionFlags() & Qt::TextSelectableByMouse);
}
