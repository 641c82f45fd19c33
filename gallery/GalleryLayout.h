#pragma once

#include <QString>

class QGridLayout;
class QLabel;
class QWidget;

// The spacing and captions that every group of the gallery shares.
namespace gallery_layout {

inline constexpr int GROUP_MARGIN = 12; // inside a group box, around its content
// Above the content: the style sheets already keep the content below a group's title.
inline constexpr int GROUP_TOP_MARGIN = 6;
inline constexpr int ROW_SPACING = 10;   // between the rows of a group
inline constexpr int ITEM_SPACING = 8;   // between widgets side by side
inline constexpr int GROUP_SPACING = 12; // between group boxes

// Margins and spacing of a group box's grid.
void spaceGroup(QGridLayout* layout);

// A plain (not bold) caption for a row, so that the group titles stand out.
QLabel* caption(const QString& text, QWidget* parent);

} // namespace gallery_layout
