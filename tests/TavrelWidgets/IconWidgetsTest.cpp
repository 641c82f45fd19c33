/*
 * Checks that widgets with icons show the right glyph in the button-text colour of the moment.
 * Each test sets that colour through the fixture, builds or changes a widget, and compares its
 * icon with one from make_icon in the expected colour. The colour has to be set before the widget
 * is built, as the first icon is checked too.
 */
#include "TavrelWidgets/CheckableControlButton.h"
#include "TavrelWidgets/DirectoryLineEdit.h"
#include "TavrelWidgets/IconProvider.h"
#include "support/ApplicationLook.h"
#include "support/QStringPrinting.h"

#include <QAction>
#include <QApplication>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// QIcon has no equality operator, so icons are compared by the images they draw.
QImage picture(const QIcon& icon) {
    return icon.pixmap(32, 32).toImage();
}

// Sets the application's button-text colour for one test.
class IconWidgetsTest : public testing::Test {
protected:
    static void setButtonText(const QColor& colour) {
        set_palette_colours({{QPalette::ButtonText, colour}});
    }

private:
    // GoogleTest builds a new fixture for each test, so the guard lives as long as one test.
    ApplicationLookGuard look_;
};

} // namespace

TEST_F(IconWidgetsTest, CheckableControlButtonShowsTheIconOfItsState) {
    setButtonText(Qt::red);
    CheckableControlButton button("ph.play-fill", "ph.stop-fill");
    EXPECT_TRUE(button.isCheckable());
    EXPECT_EQ(picture(button.icon()), picture(make_icon("ph.play-fill", Qt::red)));

    setButtonText(Qt::blue); // the icon of a state change follows the palette of the moment
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(button.isChecked());
    EXPECT_EQ(picture(button.icon()), picture(make_icon("ph.stop-fill", Qt::blue)));
    button.setChecked(false);
    EXPECT_EQ(picture(button.icon()), picture(make_icon("ph.play-fill", Qt::blue)));
    {
        // The program sets a state without telling anyone: the icon follows all the same.
        const QSignalBlocker blocker(&button);
        // toggled is not emitted here, so an icon that relied on that signal would still show
        // ph.play-fill.
        button.setChecked(true);
    }
    EXPECT_EQ(picture(button.icon()), picture(make_icon("ph.stop-fill", Qt::blue)));
}

TEST_F(IconWidgetsTest, CheckableControlButtonWithOneIconShowsItInBothStates) {
    CheckableControlButton button("mdi6.grid");
    EXPECT_EQ(button.true_icon(), "mdi6.grid");
    const QImage unchecked = picture(button.icon());
    button.setChecked(true);
    // The palette is untouched in between, so a difference could only come from the state.
    EXPECT_EQ(picture(button.icon()), unchecked);
}

TEST_F(IconWidgetsTest, DirectoryLineEditOffersAFolderButtonThatFollowsTheTheme) {
    setButtonText(Qt::red);
    DirectoryLineEdit edit("/data");
    EXPECT_EQ(edit.text(), "/data");
    EXPECT_EQ(edit.placeholderText(), "Select a directory");
    ASSERT_TRUE(edit.actions().contains(edit.open));
    EXPECT_EQ(picture(edit.open->icon()), picture(make_icon("mdi6.folder", Qt::red)));

    QSignalSpy triggered(edit.open, &QAction::triggered);
    edit.open->trigger();
    EXPECT_EQ(triggered.size(), 1);

    setButtonText(Qt::green);
    // The icon is expected in the new colour only after this call; the test asks nothing of the
    // palette change alone.
    edit.updateTheme();
    EXPECT_EQ(picture(edit.open->icon()), picture(make_icon("mdi6.folder", Qt::green)));
    EXPECT_EQ(DirectoryLineEdit().text(), "");
}
