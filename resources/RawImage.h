#pragma once

// Raster artwork compiled into the program as raw pixels, so that showing it costs no decoding
// (the splash screen's logo: a PNG of it took a few milliseconds to inflate and unfilter at every
// start). The layout: a 16-byte header of four little-endian 32-bit numbers (the tag "ARGB",
// width, height, bytes per line), then the rows in QImage::Format_ARGB32_Premultiplied as the
// machine that built the program stores them (the build tool and the program run on the same
// kind of machine). Stored without compression, the bytes are read where the program's image lies.
#include <QByteArray>
#include <QImage>
#include <QtEndian>

#include <cstring>
#include <memory>

namespace raw_image {

inline constexpr quint32 TAG = 0x42475241; // "ARGB" read as a little-endian number
inline constexpr qsizetype HEADER_SIZE = 16;

inline QByteArray encode(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QByteArray bytes(HEADER_SIZE, Qt::Uninitialized);
    const quint32 header[4] = {TAG, quint32(image.width()), quint32(image.height()),
                               quint32(image.bytesPerLine())};
    for (int i = 0; i < 4; ++i)
        qToLittleEndian(header[i], bytes.data() + 4 * i);
    bytes.append(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    return bytes;
}

// The image held in `bytes`, sharing them (they stay alive as long as the image does) where they
// are aligned for its pixels, else a copy; a null image when the bytes hold no such image.
inline QImage decode(const QByteArray& bytes) {
    if (bytes.size() < HEADER_SIZE)
        return {};
    quint32 header[4];
    for (int i = 0; i < 4; ++i)
        header[i] = qFromLittleEndian<quint32>(bytes.constData() + 4 * i);
    const auto [tag, width, height, stride] = header;
    if (tag != TAG || width == 0 || height == 0 || width > 1U << 14 || height > 1U << 14 ||
        stride < 4 * width || stride % 4 != 0 ||
        qsizetype(stride) * height != bytes.size() - HEADER_SIZE)
        return {};
    const auto* pixels = reinterpret_cast<const uchar*>(bytes.constData() + HEADER_SIZE);
    if (reinterpret_cast<quintptr>(pixels) % alignof(quint32) != 0)
        return QImage(pixels, int(width), int(height), int(stride),
                      QImage::Format_ARGB32_Premultiplied)
            .copy();
    auto* kept = new QByteArray(bytes);
    return QImage(
        pixels, int(width), int(height), int(stride), QImage::Format_ARGB32_Premultiplied,
        [](void* held) { delete static_cast<QByteArray*>(held); }, kept);
}

} // namespace raw_image
