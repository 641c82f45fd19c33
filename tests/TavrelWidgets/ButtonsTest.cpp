/*
 * Checks the look and the pointer signals of three buttons without a real mouse: events are sent
 * straight to the widget and the signals are caught by spies. Icon sizes are either fixed at
 * construction or, for AutoSizeControlButton, worked out anew when the button is resized.
 */
#include "TavrelWidgets/AutoSizeControlButton.h"
#include "TavrelWidgets/ControlButton.h"
#include "TavrelWidgets/IconButton.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPixmap>
#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(IconButton, ShowsItsIconAtTheGivenSquareSize) {
    EXPECT_EQ(IconButton().iconSize(), QSize(15, 15));
    EXPECT_EQ(IconButton(QIcon(), 24).iconSize(), QSize(24, 24));
    const QString path = test_support::temporaryFolder() + "/dot.png";
    QPixmap image(8, 8);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path));
    // Given a path instead of an icon, the button loads the file, which is why a real image is
    // saved first.
    EXPECT_FALSE(IconButton(path).icon().isNull());
}

TEST(ControlButton, AnnouncesThePointerWithItsToolTip) {
    ControlButton button(QIcon(), "Play");
    button.setToolTip("Start the live plot");
    EXPECT_EQ(button.minimumSize(), QSize(50, 50));
    EXPECT_EQ(button.toolButtonStyle(), Qt::ToolButtonTextUnderIcon);

    QSignalSpy entered(&button, &ControlButton::mouse_enter);
    QSignalSpy left(&button, &ControlButton::mouse_leave);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&button, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    // Stops the test here if the signal did not come, since at(0) below needs an entry.
    ASSERT_EQ(entered.size(), 1);
    EXPECT_EQ(entered.at(0).at(0).toString(), "Start the live plot");
    EXPECT_EQ(left.size(), 1);
}

TEST(AutoSizeControlButton, FitsItsIconToThreeQuartersOfTheSmallerSide) {
    // The result is cut, not rounded: three quarters of 50 is 37.5 and gives 37, and 61 gives 45
    // from 45.75.
    const std::pair<QSize, int> cases[] = {
        {{50, 80}, 37}, {{80, 50}, 37}, {{100, 100}, 75}, {{200, 61}, 45}};
    AutoSizeControlButton button;
    // Qt holds back resize events for hidden widgets, so the button must be shown for each
    // resize() to take effect at once.
    button.show();
    for (const auto& [size, side] : cases) {
        button.resize(size);
        EXPECT_EQ(button.iconSize(), QSize(side, side)) << size.width() << "x" << size.height();
    }
}
