/*
 * Compares rendered pictures of the gallery window to show that a theme switch at run time leaves
 * nothing behind. The same window is pictured dark, light and dark again, and a second window
 * started in light serves as the reference.
 */
#include "GalleryWindow.h"

#include "TavrelWidgets/ProgramFonts.h"

#include <QApplication>
#include <QCursor>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QImage picture(GalleryWindow& window) {
    // Plots are redrawn first, so that the grab does not show an earlier state.
    window.replotAll();
    return window.grab().toImage();
}

} // namespace

TEST(GalleryWindow, SwitchingThemeLooksLikeStartingInItAndSwitchingBackRestores) {
    load_program_fonts();
    apply_theme("dark");
    QCursor::setPos(3000, 3000); // nothing hovered
    GalleryWindow window("dark");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage dark = picture(window);

    window.setTheme("light");
    EXPECT_EQ(window.theme(), "light");
    const QImage light = picture(window);
    EXPECT_NE(light, dark);
    {
        // Everything that draws its own colours followed: as if started in the light theme.
        GalleryWindow started_light("light");
        started_light.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&started_light));
        EXPECT_EQ(picture(started_light), light);
    }

    window.setTheme("dark");
    EXPECT_EQ(picture(window), dark);

    // Style sheet and palette belong to the whole application and would carry over into later
    // tests.
    qobject_cast<QApplication*>(QCoreApplication::instance())->setStyleSheet({});
    QApplication::setPalette(QPalette());
}
