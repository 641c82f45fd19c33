/*
 * Names the refused characters in the tips and blocks them with a validator; its pattern also
 * matches an empty text, so the field can be cleared.
 */
#include "TavrelWidgets/SaveLineEdit.h"

#include "TavrelWidgets/WidgetUtilities.h"

#include <QRegularExpressionValidator>

SaveLineEdit::SaveLineEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
    setPlaceholderText(tr("Enter file name"));
    set_hover_tips(tr("Cannot contain any of the following: ") + R"(\ / : * ? " < > |)", this);
    setValidator(new QRegularExpressionValidator(QRegularExpression(R"([^\\/:*?"<>|]*)"), this));
}
