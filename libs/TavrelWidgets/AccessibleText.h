#pragma once

class QString;
class QWidget;

// Makes `text` (a display's value, a label's current message) the widget's accessible name and
// announces the change to assistive technology, so that a screen reader or a test robot reads
// what the widget shows now rather than a fixed caption. A caption belongs in a label tied to
// the widget (QLabel::setBuddy) or in the accessible description, never in the name.
void show_accessible_text(QWidget* widget, const QString& text);
