/*
 * Shows one of two licence texts in a read-only window. The flag given to the constructor selects
 * the title and the file name; the name is expanded into an ordered list of places, and the first
 * file there that opens supplies the text. The lookup functions are static, so they work without a
 * window.
 */
#include "views/LicenseView.h"

#include "ResourceNames.h"
#include "util/Defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

LicenseDialog::LicenseDialog(bool third_party, QWidget* parent)
    : QWidget(parent, Qt::Window), text_edit(new QTextEdit(this)),
      close_button(new QPushButton(tr("Close"), this)) {
    setWindowTitle(third_party ? tr("Tavrel %1 Third Party License").arg(Defaults::APP_NAME)
                               : tr("Tavrel %1 License").arg(Defaults::APP_NAME));
    setWindowIcon(QIcon(resource_names::TAVREL_ICON));
    text_edit->setReadOnly(true);
    // Takes over the window title, which therefore has to be set before this line.
    text_edit->setAccessibleName(windowTitle());
    // Plain text always: a licence file is never interpreted as HTML.
    text_edit->setPlainText(readText(third_party));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close_button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_edit);
    layout->addLayout(buttons);
    resize(550, 600);

    connect(close_button, &QPushButton::clicked, this, &QWidget::close);
}

QString LicenseDialog::fileName(bool third_party) {
    return third_party ? "THIRD-PARTY-LICENSES.txt" : "LICENSE.txt";
}

QStringList LicenseDialog::searchPaths(bool third_party) {
    const QString name = fileName(third_party);
    QStringList paths{QDir::current().filePath(name)};
    // applicationDirPath() needs an application object. Without one, the list holds just the
    // working directory and the compiled-in copy.
    if (QCoreApplication::instance()) {
        const QDir program(QCoreApplication::applicationDirPath());
        paths << program.filePath(name) << program.filePath("../share/lumivane/" + name);
    }
    paths << ":/licenses/" + name;
    return paths;
}

QString LicenseDialog::readText(bool third_party) {
    for (const QString& path : searchPaths(third_party)) {
        QFile file(path);
        // A file that is absent or cannot be opened is passed over for the next place. One that
        // opens ends the search, even if it is empty.
        if (file.open(QIODevice::ReadOnly))
            return QString::fromUtf8(file.readAll());
    }
    return tr("The licence text (%1) could not be found.").arg(fileName(third_party));
}

void LicenseDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}
