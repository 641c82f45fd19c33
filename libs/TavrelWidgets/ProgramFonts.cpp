#include "TavrelWidgets/ProgramFonts.h"

#include "ResourceNames.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QResource>

int add_resource_font(const QString& path) {
    const QResource resource(path);
    if (!resource.isValid())
        return -1;
    // Registered by file name, the font would be read into memory twice: once by the database
    // and once more by the font engine on first use. Given as data, the engine shares the
    // database's bytes, and the bytes of a resource stored uncompressed are those compiled into
    // the program: nothing is copied, and only the pages the engine reads are ever loaded.
    const QByteArray data =
        resource.compressionAlgorithm() == QResource::NoCompression
            ? QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                      resource.size())
            : resource.uncompressedData();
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
