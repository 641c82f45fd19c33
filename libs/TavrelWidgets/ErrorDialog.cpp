/*
 * Fills a critical message box with a short text and the joined report as its details.
 */
#include "TavrelWidgets/ErrorDialog.h"

#include "ResourceNames.h"

#include <QIcon>

ErrorDialog::ErrorDialog(const QString& software, const QStringList& report_lines,
                         const QString& log_path, QWidget* parent)
    : QMessageBox(parent) {
    setWindowTitle(tr("%1 Error").arg(software));
    setWindowIcon(QIcon(resource_names::TAVREL_ICON));
    setIcon(QMessageBox::Critical);
    // Keeps "<" or "&" in the software name or the path from being read as markup.
    setTextFormat(Qt::PlainText);
    setStandardButtons(QMessageBox::Ok);
    setText(tr("%1 has encountered an unexpected error.").arg(software) + "\n" +
            tr("It has been logged in %1").arg(log_path));
    setDetailedText(report_lines.join(QString()));
}
