/*
 * Joins the platform's generic data location with two fixed name levels; no folder is created
 * here.
 */
#include "DataFolder.h"

#include "Defaults.h"

#include <QDir>
#include <QStandardPaths>

QString application_data_folder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(data).filePath(Defaults::ORGANISATION + "/" + Defaults::APP_NAME);
}
