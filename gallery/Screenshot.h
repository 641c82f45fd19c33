#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class GalleryWindow;

// Writes a PNG of the window once it has been laid out and painted, then ends the event loop:
// with status 0 when the file was written, 1 (and a message on standard error) when it was not,
// or when the window was not painted within the time limit.
class Screenshot : public QObject {
    Q_OBJECT

public:
    static constexpr int TIME_LIMIT_MS = 30000;

    Screenshot(GalleryWindow* window, const QString& path, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _capture();
    void _fail(const QString& message);

    GalleryWindow* window_;
    QString path_;
    QTimer deadline_;
    bool painted_ = false;
};
