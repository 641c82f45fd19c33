// Build-time tool: renders the SVG artwork into the raster forms compiled into the program.
//
//   lumivane_artwork ico <out.ico> <drawing.svg>
//       a multi-size icon file with square images of 16, 24, 32, 48, 64, 128 and 256 px
//   lumivane_artwork png <out.png> <width> <height> [--font <file.ttf>]... <layer>...
//       a transparent image of the given size; each layer is "<drawing.svg>@x,y,w,h", drawn
//       into that rectangle with its aspect ratio kept, in the order given. Fonts are
//       registered before drawing, for layers that set text.
//   lumivane_artwork raw <out.argb> <width> <height> [--font <file.ttf>]... <layer>...
//       the same image as raw pixels (RawImage.h), which the program shows without decoding
#include "../RawImage.h"

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QStringList>
#include <QSvgRenderer>
#include <QtEndian>

#include <cstdio>
#include <optional>

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "lumivane_artwork: %s\n", qPrintable(message));
    return 1;
}

QImage render(QSvgRenderer& renderer, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(QPointF(0, 0), size));
    return image;
}

void appendLittleEndian16(QByteArray& bytes, quint16 value) {
    const quint16 little = qToLittleEndian(value);
    bytes.append(reinterpret_cast<const char*>(&little), sizeof little);
}

void appendLittleEndian32(QByteArray& bytes, quint32 value) {
    const quint32 little = qToLittleEndian(value);
    bytes.append(reinterpret_cast<const char*>(&little), sizeof little);
}

// An icon file whose entries are PNG images (a layout every current reader accepts).
int writeIcon(const QString& output, const QString& drawing) {
    QSvgRenderer renderer(drawing);
    if (!renderer.isValid())
        return fail("cannot read " + drawing);
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);

    const QList<int> sizes{16, 24, 32, 48, 64, 128, 256};
    QList<QByteArray> images;
    for (int size : sizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!render(renderer, QSize(size, size)).save(&buffer, "PNG"))
            return fail("cannot encode a PNG image");
        images.append(png);
    }

    QByteArray bytes;
    appendLittleEndian16(bytes, 0); // reserved
    appendLittleEndian16(bytes, 1); // icon (not cursor)
    appendLittleEndian16(bytes, quint16(sizes.size()));
    quint32 offset = 6 + 16 * quint32(sizes.size());
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const auto side = char(sizes[i] >= 256 ? 0 : sizes[i]); // 0 stands for 256
        bytes.append(side).append(side).append(char(0)).append(char(0));
        appendLittleEndian16(bytes, 1);  // colour planes
        appendLittleEndian16(bytes, 32); // bits per pixel
        appendLittleEndian32(bytes, quint32(images[i].size()));
        appendLittleEndian32(bytes, offset);
        offset += quint32(images[i].size());
    }
    for (const QByteArray& image : images)
        bytes.append(image);

    QFile file(output);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return fail("cannot write " + output);
    return 0;
}

std::optional<QRectF> parseRect(const QString& text) {
    const QStringList parts = text.split(',');
    if (parts.size() != 4)
        return std::nullopt;
    double values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toDouble(&ok);
        if (!ok)
            return std::nullopt;
    }
    return QRectF(values[0], values[1], values[2], values[3]);
}

// A PNG image, or raw pixels when `raw`.
int writeImage(const QStringList& arguments, bool raw) {
    if (arguments.size() < 4)
        return fail("an image needs an output, a width, a height and at least one layer");
    const QString output = arguments[0];
    const QSize size(arguments[1].toInt(), arguments[2].toInt());
    if (size.isEmpty())
        return fail("bad image size");

    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    for (qsizetype i = 3; i < arguments.size(); ++i) {
        if (arguments[i] == "--font" && i + 1 < arguments.size()) {
            if (QFontDatabase::addApplicationFont(arguments[++i]) < 0)
                return fail("cannot load the font " + arguments[i]);
            continue;
        }
        const auto at = arguments[i].lastIndexOf('@');
        const auto rect = at > 0 ? parseRect(arguments[i].mid(at + 1)) : std::nullopt;
        if (!rect)
            return fail("bad layer " + arguments[i]);
        QSvgRenderer renderer(arguments[i].left(at));
        if (!renderer.isValid())
            return fail("cannot read " + arguments[i].left(at));
        renderer.setAspectRatioMode(Qt::KeepAspectRatio);
        renderer.render(&painter, *rect);
    }
    painter.end();
    if (raw) {
        const QByteArray bytes = raw_image::encode(image);
        QFile file(output);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size())
            return fail("cannot write " + output);
        return 0;
    }
    if (!image.save(output, "PNG"))
        return fail("cannot write " + output);
    return 0;
}

// Keeps the build log quiet: only real failures of the drawing are worth showing.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg && !message.startsWith("QStandardPaths:"))
        std::fprintf(stderr, "lumivane_artwork: %s\n", qPrintable(message));
}

} // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(quietMessages);
    // Text in the artwork needs a font database, which needs an application object; no window
    // is ever shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.size() == 3 && arguments[0] == "ico")
        return writeIcon(arguments[1], arguments[2]);
    if (!arguments.isEmpty() && (arguments[0] == "png" || arguments[0] == "raw"))
        return writeImage(arguments.mid(1), arguments[0] == "raw");
    return fail("usage: lumivane_artwork ico <out.ico> <drawing.svg> | png|raw <out> <width> "
                "<height> [--font <file>]... <drawing.svg>@x,y,w,h...");
}
