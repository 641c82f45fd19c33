/*
 * Renders icons to small images and judges them by their pixels: ink, colour, opacity, size and
 * place. The expected names come from ICON_NAMES_FILE, read once into APPLICATION_ICONS, and a
 * scan of the source folders gives a second set of names to hold against that list. make_icon and
 * is_icon_name must agree on which names exist. Tests that change the application's palette put a
 * default one back themselves, as there is no fixture to do it for them.
 */
#include "TavrelWidgets/IconProvider.h"
#include "TavrelWidgets/DefaultIcons.h"
#include "TavrelWidgets/Themes.h"

#include "TavrelCommon/Errors.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>

#include <gmock/gmock.h>

#include <map>
#include <set>

namespace {

// Every icon name the program draws: the list the build cuts the icon fonts to.
QStringList listedIconNames() {
    // An unreadable file gives an empty list here; the size check in the first test then fails and
    // prints the path.
    QFile file(ICON_NAMES_FILE);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList names;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString name = QString::fromUtf8(line).trimmed();
        // The line is trimmed first, so an indented # line is skipped as well.
        if (!name.isEmpty() && !name.startsWith('#'))
            names.append(name);
    }
    return names;
}

// Read during static initialisation, before a test body runs, so a failed read can only show up
// later, as a list that is too short.
const QStringList APPLICATION_ICONS = listedIconNames();

// The icon names written as string literals in the program's, the kit's and the gallery's code,
// with the file each first appears in.
std::map<QString, QString> iconNamesInCode() {
    // Matches a whole literal only: a name put together at run time from "mdi6." and a suffix is
    // not found, since at least one character must follow the dot. The scan sees plain text, so a
    // quoted name inside a comment counts too.
    static const QRegularExpression literal(QStringLiteral("\"((?:mdi6|ph|tvr)\\.[a-z0-9-]+)\""));
    std::map<QString, QString> names;
    for (const char* folder : {"src", "libs", "gallery"}) {
        QDirIterator files(QString(SOURCE_DIR) + "/" + folder, {"*.cpp", "*.h"}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            // emplace leaves an existing key alone, which is what keeps the first file for a name
            // used in several.
            for (const auto& match : literal.globalMatch(text))
                names.emplace(match.captured(1), file.fileName());
        }
    }
    return names;
}

struct Coverage {
    int painted = 0;   // pixels with any ink
    int offColour = 0; // solid pixels in another colour
    QRect bounds;      // of the painted pixels
};

Coverage coverage(const QIcon& icon, const QColor& colour, int size = 32,
                  QIcon::Mode mode = QIcon::Normal) {
    // A device pixel ratio of 1 makes the image size × size pixels on any screen. Format_ARGB32 is
    // not premultiplied, so a translucent pixel still shows its full colour.
    const QImage image =
        icon.pixmap(QSize(size, size), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
    Coverage result;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 0)
                continue;
            ++result.painted;
            // Uniting with a null rectangle gives the other one, so the first painted pixel starts
            // the bounds, and an image without ink leaves them null.
            result.bounds |= QRect(x, y, 1, 1);
            // Only nearly solid pixels are judged, because rounding shifts the colour of faint
            // edge pixels. Each channel may be off by 8: for a red of 0xE0 (224), 216 to 232
            // passes.
            if (pixel.alpha() > 200 && (std::abs(pixel.red() - colour.red()) > 8 ||
                                        std::abs(pixel.green() - colour.green()) > 8 ||
                                        std::abs(pixel.blue() - colour.blue()) > 8))
                ++result.offColour;
        }
    }
    return result;
}

// The bytes are copied, so the result outlives the image. Fingerprints can only be compared
// between icons drawn in the same colour, as here in red.
QByteArray fingerprint(const QIcon& icon) {
    const QImage image = icon.pixmap(QSize(32, 32)).toImage();
    return QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
}

} // namespace

TEST(IconProvider, DrawsEveryListedIconAsItsOwnGlyphInTheRequestedColour) {
    // With an empty list the loop below would pass without checking a single icon.
    ASSERT_GT(APPLICATION_ICONS.size(), 30) << ICON_NAMES_FILE;
    const QColor red("#E0103A");
    std::set<QByteArray> seen;
    for (const QString& name : APPLICATION_ICONS) {
        SCOPED_TRACE(name.toStdString());
        // Fatal, because make_icon throws ValueError for a name that is not known.
        ASSERT_TRUE(is_icon_name(name));
        const QIcon icon = make_icon(name, red);
        const Coverage drawn = coverage(icon, red);
        EXPECT_GT(drawn.painted, 40);
        EXPECT_EQ(drawn.offColour, 0);
        // A missing glyph would draw the same replacement box for every name.
        EXPECT_TRUE(seen.insert(fingerprint(icon)).second) << "same image as another icon";
    }
}

TEST(IconProvider, DefaultColourIsTheButtonTextColourAtTheTimeOfTheCall) {
    QApplication::setPalette(dark_palette());
    const QIcon dark = make_icon("mdi6.square");
    QApplication::setPalette(light_palette());
    const QIcon light = make_icon("mdi6.square");
    // The palette is reset before either icon is measured, so both must have taken their colour
    // when they were made and not when they are drawn.
    QApplication::setPalette(QPalette());

    EXPECT_EQ(coverage(dark, QColor("#DDDDDE")).offColour, 0);
    EXPECT_EQ(coverage(light, QColor("#151617")).offColour, 0);
    // An icon without ink has no pixel in a wrong colour either, so ink is asked for as well.
    EXPECT_GT(coverage(light, QColor("#151617")).painted, 100);
}

TEST(IconProvider, OpacityScalesTheInkAndZeroHidesTheIcon) {
    const QImage half = make_icon("mdi6.lightbulb-on", Qt::blue, 127 / 255.0)
                            .pixmap(QSize(32, 32))
                            .toImage()
                            .convertToFormat(QImage::Format_ARGB32);
    int maxAlpha = 0;
    // The maximum finds a pixel the glyph covers fully; edge pixels are fainter. An opacity of
    // 127/255 should give such a pixel an alpha of 127, give or take one for rounding.
    for (int y = 0; y < half.height(); ++y)
        for (int x = 0; x < half.width(); ++x)
            maxAlpha = std::max(maxAlpha, qAlpha(half.pixel(x, y)));
    EXPECT_NEAR(maxAlpha, 127, 1);
    EXPECT_EQ(coverage(make_icon("mdi6.lightbulb-on", Qt::blue, 0.0), Qt::blue).painted, 0);
}

TEST(IconProvider, ScaleGrowsTheGlyphAroundTheCentre) {
    const QRect normal = coverage(make_icon("mdi6.square", Qt::black), Qt::black, 64).bounds;
    const QRect small =
        coverage(make_icon("mdi6.square", Qt::black, 1.0, 0.5), Qt::black, 64).bounds;
    // Either edge can round to a neighbouring pixel. For a normal width of 48, a small width of
    // 23, 24 or 25 passes.
    EXPECT_NEAR(small.width() * 2, normal.width(), 3);
    EXPECT_NEAR(small.center().x(), normal.center().x(), 1);
    EXPECT_NEAR(small.center().y(), normal.center().y(), 1);
    // The glyph sits in the middle of its box.
    EXPECT_NEAR(normal.center().x(), 31.5, 1);
    // The pixels run from 0 to 63, so the middle is 31.5. QRect::center() gives whole numbers,
    // which leaves 31 and 32 as the accepted values.
    EXPECT_NEAR(normal.center().y(), 31.5, 1);
}

TEST(IconProvider, DisabledIconsUseTheDisabledButtonTextColour) {
    QApplication::setPalette(dark_palette());
    // Red is asked for, but the pixels are held against the dark palette's disabled ButtonText, so
    // a disabled icon that kept its own colour would count as off-colour.
    const Coverage disabled =
        coverage(make_icon("tvr.absorbance", Qt::red), QColor("#76787B"), 32, QIcon::Disabled);
    QApplication::setPalette(QPalette());
    EXPECT_GT(disabled.painted, 40);
    EXPECT_EQ(disabled.offColour, 0);
}

TEST(IconProvider, UnknownNamesAreRejected) {
    // Covers an unknown glyph, an unknown set, a name without a set, and names with one or both
    // parts empty.
    for (const char* text : {"mdi6.no-such-icon", "ph.play-duotone", "tvr.fluorescence",
                             "fa.refresh", "refresh", "mdi6.", ".refresh", ""}) {
        const QString name(text);
        EXPECT_FALSE(is_icon_name(name)) << name.toStdString();
        EXPECT_THROW(make_icon(name), ValueError) << name.toStdString();
    }
    try {
        // The loop above already requires this name to throw; this block only reads the message,
        // which must repeat the name asked for.
        make_icon("mdi6.no-such-icon");
    } catch (const ValueError& error) {
        EXPECT_THAT(error.message().toStdString(), testing::HasSubstr("Unknown icon name"));
        EXPECT_THAT(error.message().toStdString(), testing::HasSubstr("mdi6.no-such-icon"));
    }
}

TEST(IconProvider, EveryIconNameInTheCodeIsListed) {
    const auto names = iconNamesInCode();
    // A wrong SOURCE_DIR would yield no names at all and leave the loop nothing to check.
    ASSERT_GT(names.size(), 30u) << SOURCE_DIR;
    for (const auto& [name, file] : names)
        EXPECT_TRUE(APPLICATION_ICONS.contains(name))
            << name.toStdString() << " (" << file.toStdString() << ") is not in " << ICON_NAMES_FILE
            << ": the icon fonts are cut to the names listed there";
}

TEST(IconProvider, GlyphsAndWeightsNotListedAreCutOut) {
    // Phosphor's regular, thin and light weights hold no listed glyph; the bold weight and the
    // Material font hold other glyphs than these.
    for (const char* name : {"ph.play", "ph.play-thin", "ph.play-light", "ph.play-bold",
                             "mdi6.help", "mdi6.account"}) {
        EXPECT_FALSE(is_icon_name(name)) << name;
        EXPECT_THROW(make_icon(name), ValueError) << name;
    }
    // "play" of the fill weight is found in that weight's font, the regular weight being gone.
    EXPECT_TRUE(is_icon_name("ph.play-fill"));
    EXPECT_TRUE(is_icon_name("ph.arrows-clockwise-bold"));
}

TEST(DefaultIcons, NamesAreKnownAndPairsFollowTheTheme) {
    using namespace default_icons;
    for (const QString& name :
         {SEARCH_ICON, EXIT_ICON, SAVE_ICON, THEME_ICON, SOFTWARE_UPDATE_ICON})
        EXPECT_TRUE(APPLICATION_ICONS.contains(name)) << name.toStdString();
    for (const ThemedIcon& pair : {MANUAL_ICON, THIRD_PARTY_ICON, ABOUT_ICON}) {
        // Both names of a pair are looked up, since one theme alone would show only one of them.
        EXPECT_TRUE(APPLICATION_ICONS.contains(pair.dark));
        EXPECT_TRUE(APPLICATION_ICONS.contains(pair.light));
    }
    EXPECT_EQ(MANUAL_ICON.forTheme("dark"), "mdi6.help-circle");
    EXPECT_EQ(MANUAL_ICON.forTheme("light"), "mdi6.help-circle-outline");
    EXPECT_EQ(ABOUT_ICON.forTheme("light"), "mdi6.information-outline");
    EXPECT_EQ(THIRD_PARTY_ICON.forTheme("dark"), "mdi6.file-send");
}
