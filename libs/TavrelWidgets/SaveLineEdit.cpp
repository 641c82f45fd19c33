#include "TavrelWidgets/SaveLineEdit.h"

#include <QRegularExpressionValidator>

SaveLineEdit::SaveLineEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
    setPlaceholderText(tr("Enter file name"));
    const QString tip = tr("Cannot contain any of the following: ") + R"(\ / : * ? " < > |)";
    setToolTip(tip);
    setStatusTip(tip);
    setValidator(new QRegularExpressionValidator(QRegularExpression(R"([^\\/:*?"<>|]*)"), this));
}
