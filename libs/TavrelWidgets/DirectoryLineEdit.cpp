/*
 * Puts a folder action inside a line edit. The icon's colour is settled when it is made, so
 * updateTheme() has to be called after a palette change.
 */
#include "TavrelWidgets/DirectoryLineEdit.h"

#include "TavrelWidgets/IconProvider.h"

#include <QAction>

namespace {
QIcon folderIcon() {
    return make_icon("mdi6.folder", default_icon_colour());
}
} // namespace

DirectoryLineEdit::DirectoryLineEdit(const QString& text, QWidget* parent)
    : QLineEdit(text, parent), open(addAction(folderIcon(), QLineEdit::TrailingPosition)) {
    setPlaceholderText(tr("Select a directory"));
}

void DirectoryLineEdit::updateTheme() {
    open->setIcon(folderIcon());
}
