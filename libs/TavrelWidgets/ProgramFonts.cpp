#include "TavrelWidgets/ProgramFonts.h"

#include "ResourceNames.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QResource>

QByteArray resource_bytes(const QString& path) {
    const QResource resource(path);
    if (!resource.isValid())
        return {};
    if (resource.compressionAlgorithm() != QResource::NoCompression)
        return resource.uncompressedData();
    return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size());
}

int add_resource_font(const QString& path) {
    // Registered by file name, the font would be read into memory twice: once by the database
    // and once more by the font engine on first use. Given as data, the engine shares the
    // database's bytes, which are the program's own for a font stored uncompressed.
    const QByteArray data = resource_bytes(path);
    if (data.isEmpty())
        return -1;
    return QFontDatabase::addApplicationFontFromData(data);
}

void load_program_fonts() {
    add_resource_font(resource_names::OPEN_SANS);
    add_resource_font(resource_names::OPEN_SANS_ITALIC);
    QFont font = QApplication::font();
    font.setFamilies({"Open Sans", "Arial"});
    font.setPointSize(10);
    QApplication::setFont(font);
}
