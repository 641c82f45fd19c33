#include "TavrelWidgets/ProgramFonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

void load_program_fonts() {
    QFontDatabase::addApplicationFont(":/open-sans");
    QFontDatabase::addApplicationFont(":/open-sans-italic");
    QFont font = QApplication::font();
    font.setFamilies({"Open Sans", "Arial"});
    font.setPointSize(10);
    QApplication::setFont(font);
}
