#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSvgRenderer>

#include <gmock/gmock.h>

TEST(Resources, RootEntriesAreReadable) {
    for (const char* name : {":/tavrel-icon", ":/tavrel-logo", ":/tavrel-logo-tagline",
                             ":/tavrel-logo-white-svg", ":/tavrel-logo-blue-svg", ":/open-sans",
                             ":/open-sans-italic", ":/dark-stylesheet", ":/light-stylesheet"}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        EXPECT_GT(file.size(), 0) << name;
    }
}
