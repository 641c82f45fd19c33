/*
 * Waits for the window's first paint, saves a picture of it and ends the event loop with an exit
 * status. The paint and a timer compete: the paint queues _capture(), which stops the timer, while
 * a time-out goes to _fail(). The window must stay alive as long as this object may use it.
 */
#include "Screenshot.h"

#include "GalleryWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QImageWriter>
#include <QPixmap>

#include <iostream>

Screenshot::Screenshot(GalleryWindow* window, const QString& path, QObject* parent)
    : QObject(parent), window_(window), path_(path) {
    window_->installEventFilter(this);
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this,
            [this] { _fail(QStringLiteral("the window was not drawn within 30 s")); });
    deadline_.start(TIME_LIMIT_MS);
}

bool Screenshot::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Paint && !painted_) {
        // Set at once, so that another paint arriving before the queued call runs does not queue a
        // second capture.
        painted_ = true;
        // After this paint has finished, with every layout settled.
        QMetaObject::invokeMethod(this, &Screenshot::_capture, Qt::QueuedConnection);
    }
    // The base class returns false, so the window still receives the event and paints itself.
    return QObject::eventFilter(watched, event);
}

void Screenshot::_capture() {
    // The timer stops first, so a slow capture cannot be followed by a time-out. The filter goes
    // before grab(), which paints the window again.
    deadline_.stop();
    window_->removeEventFilter(this);
    // Plots draw at the screen's next frame; draw them now, at their final sizes.
    window_->replotAll();
    const QPixmap image = window_->grab();
    if (image.isNull())
        return _fail(QStringLiteral("the window could not be drawn"));
    // The format is named explicitly, so the file is a PNG whatever suffix the path has.
    QImageWriter writer(path_, "png");
    if (!writer.write(image.toImage()))
        return _fail(QString("cannot write %1: %2").arg(path_, writer.errorString()));
    std::cout << "Wrote "
              << QDir::toNativeSeparators(QFileInfo(path_).absoluteFilePath()).toStdString()
              << std::endl;
    QCoreApplication::exit(0);
}

void Screenshot::_fail(const QString& message) {
    std::cerr << "lumivane-gallery: no screenshot: " << message.toStdString() << std::endl;
    QCoreApplication::exit(1);
}
