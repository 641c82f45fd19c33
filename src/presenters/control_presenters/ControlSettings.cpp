#include "ControlSettings.h"

#include "util/Defaults.h"

#include <QDir>
#include <QSettings>

namespace {
const QString GROUP = QStringLiteral("src.presenters.ControlPresenter");
const QString ABSORB_LAST_DIR = QStringLiteral("absorb_last_dir");
const QString EMIT_LAST_DIR = QStringLiteral("emit_last_dir");

QString read(const QString& key) {
    QSettings settings(Defaults::ORGANISATION, Defaults::APP_NAME);
    settings.beginGroup(GROUP);
    return settings.value(key, QDir::homePath()).toString();
}

void write(const QString& key, const QString& value) {
    QSettings settings(Defaults::ORGANISATION, Defaults::APP_NAME);
    settings.beginGroup(GROUP);
    settings.setValue(key, value);
}
} // namespace

QString ControlSettings::absorbLastDir() {
    return read(ABSORB_LAST_DIR);
}

void ControlSettings::setAbsorbLastDir(const QString& directory) {
    write(ABSORB_LAST_DIR, directory);
}

QString ControlSettings::emitLastDir() {
    return read(EMIT_LAST_DIR);
}

void ControlSettings::setEmitLastDir(const QString& directory) {
    write(EMIT_LAST_DIR, directory);
}
