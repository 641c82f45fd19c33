#include "TavrelWidgets/ProgramFonts.h"

#include "ResourceNames.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

void load_program_fonts() {
    QFontDatabase::addApplicationFont(resource_names::OPEN_SANS);
    QFontDatabase::addApplicationFont(resource_names::OPEN_SANS_ITALIC);
    QFont font = QApplication::font();
    font.setFamilies({"Open Sans", "Arial"});
    font.setPointSize(10);
    QApplication::setFont(font);
}
