// Holds a serial port open as another program would, until its standard input closes:
// probe_port_holder PORT. Prints "held" once the port is open. Exit status 1 when it cannot
// open the port.
#include "TavrelSerial/SerialLink.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>
#include <memory>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: probe_port_holder PORT\n", stderr);
        return 2;
    }
    std::unique_ptr<SerialLink> link;
    try {
        SerialSettings settings;
        settings.port = QString::fromLocal8Bit(argv[1]);
        link = std::make_unique<SerialLink>(settings);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
    return 0;
}
