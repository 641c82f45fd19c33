/*
 * Checks the dark and light themes at three levels: the colours in their palettes, the state of
 * the application once a theme is applied, and what the style sheets do to real widgets. The
 * widget tests apply a theme first, then build the widgets, and read pixels or geometry after
 * showing or polishing them. Palette and style sheet belong to the whole application, so the
 * fixture clears both after each test.
 */
#include "TavrelWidgets/Themes.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSplashScreen>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gmock/gmock.h>

#include <utility>

namespace {

// Needs a running QApplication: with none, or with a plain QCoreApplication, the cast gives null
// and must not be dereferenced.
QApplication& application() {
    return *qobject_cast<QApplication*>(QCoreApplication::instance());
}

QString resourceText(const QString& path) {
    QFile file(path);
    // A fatal ASSERT is not possible in a function that returns a value, so a missing resource is
    // recorded as a failure and the text comes back empty.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

struct RoleCase {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
    const char* dark;
    const char* light;
};

// Each row gives one role in one group with its colour in either theme. WindowText, for example,
// is #DDDDDE in the dark theme and drops to #76787B when disabled, while Window stays #353535.
const RoleCase ROLES[] = {
    {QPalette::Active, QPalette::Window, "#353535", "#EBEEF7"},
    {QPalette::Active, QPalette::WindowText, "#DDDDDE", "#151617"},
    {QPalette::Active, QPalette::Base, "#2A2B2D", "#F5F6FB"},
    {QPalette::Active, QPalette::AlternateBase, "#151617", "#E0E5F4"},
    {QPalette::Active, QPalette::ToolTipBase, "#353535", "#F5F6FB"},
    {QPalette::Active, QPalette::ToolTipText, "#DDDDDE", "#151617"},
    {QPalette::Active, QPalette::PlaceholderText, "#76787B", "#76787B"},
    {QPalette::Active, QPalette::Text, "#DDDDDE", "#151617"},
    {QPalette::Active, QPalette::Button, "#353535", "#E0E5F4"},
    {QPalette::Active, QPalette::ButtonText, "#DDDDDE", "#151617"},
    {QPalette::Active, QPalette::BrightText, "#FFFFFF", "#DDDDDE"},
    {QPalette::Active, QPalette::Light, "#DDDDDE", "#F5F6FB"},
    {QPalette::Active, QPalette::Midlight, "#BBBBBD", "#EBEEF7"},
    {QPalette::Active, QPalette::Mid, "#989A9C", "#BBBBBD"},
    {QPalette::Active, QPalette::Dark, "#2A2B2D", "#989A9C"},
    {QPalette::Active, QPalette::Shadow, "#151617", "#151617"},
    {QPalette::Active, QPalette::Highlight, "#418FDE", "#39499C"},
    {QPalette::Active, QPalette::HighlightedText, "#151617", "#F5F6FB"},
    {QPalette::Active, QPalette::Link, "#00B4C5", "#056345"},
    {QPalette::Active, QPalette::LinkVisited, "#418FDE", "#06845C"},
    // Roles not overridden for the disabled group keep the common colour there too.
    {QPalette::Inactive, QPalette::Highlight, "#418FDE", "#39499C"},
    {QPalette::Disabled, QPalette::Window, "#353535", "#EBEEF7"},
    {QPalette::Disabled, QPalette::Dark, "#2A2B2D", "#989A9C"},
    {QPalette::Disabled, QPalette::WindowText, "#76787B", "#76787B"},
    {QPalette::Disabled, QPalette::Text, "#76787B", "#76787B"},
    {QPalette::Disabled, QPalette::ButtonText, "#76787B", "#76787B"},
    {QPalette::Disabled, QPalette::Highlight, "#2A2B2D", "#BBBBBD"},
    {QPalette::Disabled, QPalette::HighlightedText, "#76787B", "#76787B"},
};

class ThemesTest : public testing::Test {
protected:
    // Runs even after a failed ASSERT. The test of theme_is_applied depends on it, as it starts by
    // expecting that no theme is in force.
    void TearDown() override {
        application().setStyleSheet({});
        QApplication::setPalette(QPalette());
    }
};

} // namespace

TEST_F(ThemesTest, PalettesHoldTheirRoleColoursInEveryGroup) {
    const QPalette dark = dark_palette();
    const QPalette light = light_palette();
    for (const RoleCase& item : ROLES) {
        // The group and role are printed because one loop covers the whole table and the line
        // number alone would not tell which row failed.
        EXPECT_EQ(dark.color(item.group, item.role), QColor(item.dark))
            << "dark " << item.group << " " << item.role;
        EXPECT_EQ(light.color(item.group, item.role), QColor(item.light))
            << "light " << item.group << " " << item.role;
    }
}

TEST_F(ThemesTest, ApplyingAThemeSetsPaletteFusionStyleAndStyleSheet) {
    auto& app = application();
    apply_dark_theme(app);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor("#353535"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Disabled, QPalette::Text), QColor("#76787B"));
    EXPECT_EQ(app.styleSheet(), resourceText(":/dark-stylesheet"));
    app.setStyleSheet({}); // uncovers the style under the sheet
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");

    apply_light_theme(app);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor("#EBEEF7"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), QColor("#39499C"));
    EXPECT_EQ(app.styleSheet(), resourceText(":/light-stylesheet"));

    apply_dark_theme(app); // toggling back restores the first look
    EXPECT_EQ(QApplication::palette(), dark_palette());
    EXPECT_EQ(app.styleSheet(), resourceText(":/dark-stylesheet"));
}

TEST_F(ThemesTest, AThemeCountsAsAppliedUntilItsPaletteOrStyleSheetIsReplaced) {
    auto& app = application();
    EXPECT_FALSE(theme_is_applied(app, DARK_THEME));
    apply_dark_theme(app);
    EXPECT_TRUE(theme_is_applied(app, DARK_THEME));
    EXPECT_FALSE(theme_is_applied(app, LIGHT_THEME));
    // An empty name matches no theme, even while one is applied.
    EXPECT_FALSE(theme_is_applied(app, QString()));

    // The dark palette is still in place here, so the missing style sheet alone is enough to end
    // the theme.
    app.setStyleSheet({});
    EXPECT_FALSE(theme_is_applied(app, DARK_THEME));
    apply_light_theme(app);
    EXPECT_TRUE(theme_is_applied(app, LIGHT_THEME));
    QApplication::setPalette(dark_palette()); // another palette under the light style sheet
    EXPECT_FALSE(theme_is_applied(app, LIGHT_THEME));
    // A mixture belongs to neither theme: the palette is the dark one, but the style sheet is
    // still the light one.
    EXPECT_FALSE(theme_is_applied(app, DARK_THEME));
}

TEST_F(ThemesTest, StartUpRulePicksTheThemeWhosePaletteIsInForce) {
    EXPECT_FALSE(prefers_light_theme(dark_palette()));
    EXPECT_TRUE(prefers_light_theme(light_palette()));
    EXPECT_EQ(theme_for_palette(dark_palette()), "dark");
    EXPECT_EQ(theme_for_palette(light_palette()), "light");

    // Window and WindowText are equal here, so neither is the lighter one, and the tie goes to the
    // dark theme.
    QPalette equal;
    equal.setColor(QPalette::Window, QColor("#808080"));
    equal.setColor(QPalette::WindowText, QColor("#808080"));
    EXPECT_FALSE(prefers_light_theme(equal));
}

TEST_F(ThemesTest, SelectedTabIsUnderlinedInTheHighlightColour) {
    for (bool dark : {true, false}) {
        dark ? apply_dark_theme(application()) : apply_light_theme(application());
        QCursor::setPos(1000, 1000); // away from the window
        QTabWidget tabs;
        tabs.addTab(new QWidget, "Measurement");
        tabs.addTab(new QWidget, "Control");
        tabs.setCurrentIndex(1);
        tabs.resize(400, 300);
        tabs.show();
        // Tab positions and colours are final only once the window has been laid out and shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));

        const QImage image = tabs.grab().toImage();
        // tabRect() is relative to the tab bar while the image shows the whole tab widget, so the
        // rectangle is moved by the bar's position.
        const QRect selected = tabs.tabBar()->tabRect(1).translated(tabs.tabBar()->pos());
        // QRect::bottom() is the last row inside the rectangle, where the underline is drawn.
        // Using it as an image coordinate assumes one image pixel per logical pixel.
        const QColor underline = image.pixelColor(selected.center().x(), selected.bottom());
        EXPECT_EQ(underline, QColor(dark ? "#418FDE" : "#39499C")) << (dark ? "dark" : "light");

        // The tab under the pointer is underlined in the link colour, selected or not.
        QTest::mouseMove(tabs.tabBar(), tabs.tabBar()->tabRect(1).center());
        // Gives the event loop time to deliver the mouse move and repaint the tab before the
        // second picture is taken.
        QTest::qWait(20);
        const QImage hovered = tabs.grab().toImage();
        EXPECT_EQ(hovered.pixelColor(selected.center().x(), selected.bottom()),
                  QColor(dark ? "#00B4C5" : "#056345"))
            << (dark ? "dark" : "light");
    }
}

TEST_F(ThemesTest, SplashProgressBarIs600PixelsWideWithBoldWhiteText) {
    for (bool dark : {true, false}) {
        dark ? apply_dark_theme(application()) : apply_light_theme(application());
        QSplashScreen splash;
        auto* bar = new QProgressBar(&splash);
        // The bar is never shown, and style sheet rules normally reach a widget when it is first
        // shown; this applies them now, so that the size, font and palette can be read.
        bar->ensurePolished();
        // Equal minimum and maximum widths fix the width, whatever a layout would like.
        EXPECT_EQ(bar->minimumWidth(), 600);
        EXPECT_EQ(bar->maximumWidth(), 600);
        EXPECT_TRUE(bar->font().bold());
        EXPECT_EQ(bar->palette().color(QPalette::Text), QColor(Qt::white));
    }
}

TEST_F(ThemesTest, GroupBoxContentStaysBelowItsTitleAndUntitledBoxesReserveNoRoom) {
    for (bool dark : {true, false}) {
        dark ? apply_dark_theme(application()) : apply_light_theme(application());
        const char* theme = dark ? "dark" : "light";
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        const auto addBox = [&](const QString& title) {
            auto* box = new QGroupBox(title);
            auto* content = new QVBoxLayout(box);
            // Without margins of its own the layout puts the label at the very top of the box's
            // content area, so the label's position shows only the room that the box reserves.
            content->setContentsMargins(0, 0, 0, 0);
            auto* label = new QLabel("Start wavelength");
            content->addWidget(label);
            // The box is created without a parent; adding it to the row hands it to the window,
            // which deletes it together with its label.
            row->addWidget(box);
            return std::pair{box, label};
        };
        const auto [titled, titled_label] = addBox("Scan Settings");
        const auto [untitled, untitled_label] = addBox({});
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        // The style works out the title's place from this option alone, so it has to describe the
        // box as it is painted: its state, text, parts and rectangle.
        QStyleOptionGroupBox option;
        option.initFrom(titled);
        option.text = titled->title();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        option.rect = titled->rect();
        // The result is in the box's own coordinates, as is the label's geometry, so the two can
        // be compared directly.
        const QRect title = titled->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                            QStyle::SC_GroupBoxLabel, titled);
        ASSERT_FALSE(title.isEmpty()) << theme;
        // The title keeps clear of the rounded corner and the content keeps clear of the title.
        EXPECT_GT(title.top(), 0) << theme;
        // bottom() is the title's last row, so the content may start on the next row at the
        // earliest: a title ending at row 17 needs a label at 18 or lower.
        EXPECT_GT(titled_label->geometry().top(), title.bottom()) << theme;
        // Without a title the label starts at the first row, so neither a title strip nor a top
        // margin is left.
        EXPECT_EQ(untitled_label->geometry().top(), 0) << theme;
    }
}
