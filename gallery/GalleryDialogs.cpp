/*
 * Builds a one-row group whose button opens the kit's error dialog with a fixed, made-up report.
 * Each click creates a new dialog, so nothing carries over from one opening to the next.
 */
#include "GalleryDialogs.h"

#include "GalleryLayout.h"

#include "TavrelWidgets/ErrorDialog.h"
#include "TavrelWidgets/WidgetUtilities.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

GalleryDialogs::GalleryDialogs(QWidget* parent) : QGroupBox(tr("Dialogs"), parent) {
    auto* layout = new QGridLayout(this);
    gallery_layout::spaceGroup(layout);
    auto* error = new QPushButton(tr("Show Error Dialog…"), this);
    set_hover_tips(tr("Open the dialog that reports an unexpected failure."), error);
    connect(error, &QPushButton::clicked, this, &GalleryDialogs::_showErrorDialog);
    layout->addWidget(gallery_layout::caption(tr("Unexpected failure report"), this), 0, 0);
    layout->addWidget(error, 0, 1, Qt::AlignLeft);
    layout->setColumnStretch(1, 1);
}

void GalleryDialogs::_showErrorDialog() {
    const QStringList report = {
        "Traceback (most recent call last):\n",
        "  src/models/BaseMeasurement.cpp:212 in run\n",
        "  libs/TavrelPhotodetector/SiPM.cpp:88 in measure\n",
        "ConnectionError: PD1 gave no response\n",
    };
    // exec() runs its own event loop until the dialog is closed, so the dialog can live on the
    // stack. The log path is only composed here, without checking that the file exists.
    ErrorDialog dialog("Tavrel Lumivane", report, QDir::temp().filePath("lumivane.log"), this);
    dialog.exec();
}
