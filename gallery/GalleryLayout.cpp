#include "GalleryLayout.h"

#include <QGridLayout>
#include <QLabel>

namespace gallery_layout {

void spaceGroup(QGridLayout* layout) {
    layout->setContentsMargins(GROUP_MARGIN, GROUP_TOP_MARGIN, GROUP_MARGIN, GROUP_MARGIN);
    layout->setHorizontalSpacing(2 * ITEM_SPACING);
    layout->setVerticalSpacing(ROW_SPACING);
}

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Group boxes are bold through the style sheets and their children inherit it.
    label->setStyleSheet("font-weight: normal;");
    return label;
}

} // namespace gallery_layout
