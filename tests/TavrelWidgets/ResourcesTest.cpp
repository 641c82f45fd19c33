/*
 * Checks the resources built into the program by using them: the window icon and logos are decoded
 * or drawn, and the fonts are registered and painted with. It also checks the raw_image format in
 * which the splash logo is stored, including the input it must refuse. Resources are reached by
 * their ":/" paths, so a renamed entry fails here.
 */
#include "RawImage.h"
#include "TavrelWidgets/ProgramFonts.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QResource>
#include <QSvgRenderer>

#include <gmock/gmock.h>

TEST(Resources, RootEntriesAreReadable) {
    for (const char* name : {":/tavrel-icon", ":/tavrel-logo", ":/tavrel-logo-tagline",
                             ":/tavrel-logo-white-svg", ":/tavrel-logo-blue-svg", ":/open-sans",
                             ":/open-sans-italic", ":/dark-stylesheet", ":/light-stylesheet"}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        EXPECT_GT(file.size(), 0) << name;
    }
}

TEST(Resources, WindowIconHoldsSevenSquareSizes) {
    QImageReader reader(":/tavrel-icon");
    EXPECT_EQ(reader.format(), "ico");
    QList<int> sides;
    for (int i = 0; i < reader.imageCount(); ++i) {
        // An ico file holds several images, and the reader has to be moved to each one before
        // read().
        ASSERT_TRUE(reader.jumpToImage(i));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << i;
        EXPECT_EQ(image.width(), image.height());
        sides.append(image.width());
    }
    // The order of the sizes in the file does not matter, but a missing, extra or repeated size
    // fails.
    EXPECT_THAT(sides, testing::UnorderedElementsAre(16, 24, 32, 48, 64, 128, 256));
    EXPECT_EQ(QIcon(":/tavrel-icon").availableSizes().size(), 7);
}

TEST(Resources, LogosHaveTheirSizesAndColours) {
    EXPECT_EQ(QImage(":/tavrel-logo").size(), QSize(834, 447));
    // The splash screen's logo: raw pixels, stored uncompressed so that nothing is decoded.
    const QResource tagline(":/tavrel-logo-tagline");
    EXPECT_EQ(tagline.compressionAlgorithm(), QResource::NoCompression);
    const QImage logo = raw_image::decode(tagline.uncompressedData());
    EXPECT_EQ(logo.size(), QSize(630, 387));
    const std::pair<const char*, QColor> drawings[] = {{":/tavrel-logo-white-svg", "#FFFFFF"},
                                                       {":/tavrel-logo-blue-svg", "#39499C"}};
    for (const auto& [name, colour] : drawings) {
        QSvgRenderer renderer{QString(name)};
        ASSERT_TRUE(renderer.isValid()) << name;
        // The view box has the size of the image below, so one drawing unit covers one pixel.
        EXPECT_EQ(renderer.viewBox(), QRect(0, 0, 300, 165)) << name;
        QImage image(300, 165, QImage::Format_ARGB32);
        // A new QImage has undefined contents; without the fill, leftover bytes could count as
        // solid pixels.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        int solid = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Only opaque pixels are compared, since smoothed edges are partly transparent and
                // their colour can be off by rounding.
                if (pixel.alpha() == 255) {
                    ++solid;
                    EXPECT_EQ(pixel.rgb(), colour.rgb()) << name << " at " << x << "," << y;
                }
            }
        }
        // The image has 300 × 165 = 49500 pixels, so about a tenth must be solid. A blank drawing
        // would otherwise pass, having no pixel to compare.
        EXPECT_GT(solid, 5000) << name;
    }
}

TEST(Resources, CompiledInFontsRegisterWithoutACopyAndDraw) {
    for (const char* name : {":/open-sans", ":/open-sans-italic"}) {
        const int id = add_resource_font(name);
        ASSERT_GE(id, 0) << name;
        EXPECT_THAT(QFontDatabase::applicationFontFamilies(id), testing::Contains("Open Sans"));
    }
    // The font engine reads the registered bytes when it first draws with the font.
    const int icons = add_resource_font(":/icons/mdi6.ttf");
    ASSERT_GE(icons, 0);
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QFont font(QFontDatabase::applicationFontFamilies(icons).value(0));
    font.setPixelSize(48);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const char32_t square = 0xF14FB; // "square-rounded" in the glyph map
    // The code point lies above U+FFFF and does not fit one QChar; fromUcs4 turns it into the
    // surrogate pair DB85 DCFB.
    painter.drawText(image.rect(), Qt::AlignCenter, QString::fromUcs4(&square, 1));
    painter.end();
    EXPECT_NE(image, [] {
        QImage blank(64, 64, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        return blank;
    }());

    // A path that does not exist is reported through the id and not by an exception, so callers
    // have to check for -1.
    EXPECT_EQ(add_resource_font(":/no-such-font.ttf"), -1);
}

TEST(Resources, OpenSansBecomesTheApplicationFontAsInTheStyleSheets) {
    const QFont before = QApplication::font();
    load_program_fonts();
    const QFont font = QApplication::font();
    // The earlier font is put back before the checks, so the tests that follow do not run with
    // this one.
    QApplication::setFont(before);
    // QFontInfo names the font really used; QFont::family() would only repeat the name asked for,
    // even if another font were substituted.
    EXPECT_EQ(QFontInfo(font).family(), "Open Sans");
    EXPECT_EQ(font.pointSize(), 10);
}

// Raw pixels round-trip, shared where aligned and copied where not; bytes that are no such image
// (cut short, another tag, sizes that do not add up) give a null image.
TEST(Resources, RawImagesRoundTripAndRefuseOtherBytes) {
    QImage source(3, 2, QImage::Format_ARGB32_Premultiplied);
    source.fill(QColor(10, 20, 30, 255));
    // One pixel in the last column of the last row differs, so swapped or shifted rows and columns
    // would not go unnoticed.
    source.setPixelColor(2, 1, QColor(0, 0, 255, 255));
    const QByteArray bytes = raw_image::encode(source);
    EXPECT_EQ(raw_image::decode(bytes), source);
    const QByteArray shifted = QByteArray(1, 'x') + bytes;
    // The extra byte in front moves the pixels off their alignment, which brings in the copying
    // path. fromRawData does not copy, so shifted has to outlive the decoding.
    EXPECT_EQ(raw_image::decode(QByteArray::fromRawData(shifted.constData() + 1, bytes.size())),
              source);

    QByteArray other_tag = bytes;
    other_tag[0] = 'X';
    QByteArray huge = bytes;
    // The width is a little-endian 32-bit number at offset 4, here set to 1048576. data() detaches
    // the copy first, so bytes keeps its valid header.
    qToLittleEndian<quint32>(1U << 20, huge.data() + 4);
    // The length has to match exactly: one byte too few and one too many are both refused.
    const std::pair<const char*, QByteArray> refused[] = {
        {"empty", {}},
        {"header only", bytes.left(raw_image::HEADER_SIZE)},
        {"last row cut short", bytes.chopped(1)},
        {"a byte too many", bytes + 'x'},
        {"other tag", other_tag},
        {"width beyond the limit", huge},
    };
    for (const auto& [name, data] : refused)
        EXPECT_TRUE(raw_image::decode(data).isNull()) << name;
}
