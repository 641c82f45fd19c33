// Runs the built lumivane-gallery as a user would to take its pictures.
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// A status of -1 means that there is no exit code to report, for example after a crash.
struct GalleryRun {
    int status = -1;
    QString err;
};

GalleryRun runGallery(const QStringList& arguments) {
    QProcess process;
    auto environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program draw its window on a machine without a display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.start(LUMIVANE_GALLERY, arguments);
    // EXPECT is needed here because the fatal ASSERT macros return without a value, which does not
    // compile in a function that returns a result.
    EXPECT_TRUE(process.waitForStarted());
    EXPECT_TRUE(process.waitForFinished(120000)) << "lumivane-gallery did not end";
    // QProcess gives a meaningful exit code after a normal exit only, so a crash is mapped to -1
    // and cannot pass for success.
    const int status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {status, QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

TEST(LumivaneGallery, ScreenshotShowsTheWindowInTheChosenTheme) {
    struct Case {
        const char* theme;
        QColor window; // the palette's window colour, behind the toolbar
    };
    for (const Case& item : {Case{"dark", QColor("#353535")}, Case{"light", QColor("#EBEEF7")}}) {
        const QString path =
            QDir(test_support::temporaryFolder()).filePath(QString("%1.png").arg(item.theme));
        const GalleryRun run = runGallery({"--theme", item.theme, "--screenshot", path});
        ASSERT_EQ(run.status, 0) << item.theme << ": " << run.err.toStdString();
        // QFileInfo reports size 0 for a file that does not exist, so this catches both a missing
        // and an empty picture.
        ASSERT_GT(QFileInfo(path).size(), 0) << item.theme;

        const QImage image(path);
        ASSERT_FALSE(image.isNull()) << item.theme;
        EXPECT_GE(image.width(), 1000) << item.theme;
        EXPECT_GE(image.height(), 700) << item.theme;
        // Samples 5 pixels in from the top right corner, for example (995, 5) in a picture 1000
        // wide, where the bare window colour is expected.
        EXPECT_EQ(image.pixelColor(image.width() - 5, 5), item.window) << item.theme;
    }
}

TEST(LumivaneGallery, RefusesAnUnknownThemeAndAnUnwritableScreenshot) {
    const GalleryRun theme = runGallery({"--theme", "blue"});
    EXPECT_NE(theme.status, 0);
    EXPECT_TRUE(theme.err.contains("--theme")) << theme.err.toStdString();

    // Nothing here creates the folder "missing", so the program has no place to write the picture.
    const QString path = QDir(test_support::temporaryFolder()).filePath("missing/shot.png");
    const GalleryRun screenshot = runGallery({"--screenshot", path});
    EXPECT_EQ(screenshot.status, 1);
    EXPECT_TRUE(screenshot.err.contains("no screenshot")) << screenshot.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));
}
