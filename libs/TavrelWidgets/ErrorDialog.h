#pragma once

#include <QMessageBox>
#include <QStringList>

// The message box that reports an unexpected failure: it names the software and the log file,
// and holds the full report behind its details button, where it can be selected and copied.
// The caller shows it modally (exec()).
class ErrorDialog : public QMessageBox {
    Q_OBJECT

public:
    // `report_lines` each end with their own line break; they are joined without a separator.
    ErrorDialog(const QString& software, const QStringList& report_lines, const QString& log_path,
                QWidget* parent = nullptr);
};
