/*
 * Checks the advice a user reads when a serial port cannot be opened. A table of failures, each
 * with a port, a fault, the system's message and an optional holder of the port, is turned into
 * text by port_open_advice() and compared word for word. The same failures are then passed as one
 * list, whose advice must be the single texts in the same order with a blank line between them.
 */
#include "models/PortOpenAdvice.h"

#include "support/QStringPrinting.h"

#include <gtest/gtest.h>

TEST(PortOpenAdvice, SaysWhyAndWhatToDo) {
    struct Case {
        const char* name;
        PortOpenFailure failure;
        QString advice;
    };
    const QString port = "/dev/ttyACM0";
    // The text for a busy port depends on what is known of the holder: name and process, process
    // alone, or neither. The system's own message is quoted only in the last case, where no more
    // specific cause is known.
    const std::vector<Case> cases = {
        {"no permission",
         {port, PortOpenFault::NoPermission, "Permission denied", std::nullopt},
         "You do not have access to /dev/ttyACM0: install the Lumivane package (it grants access "
         "to its instruments) or add yourself to the dialout group and log in again"},
        {"held by a known program",
         {port, PortOpenFault::Busy, "Device or resource busy", PortHolder{4242, "minicom"}},
         "/dev/ttyACM0 is in use by minicom (process 4242): close that program, then search "
         "for devices again"},
        {"held by a program without a name",
         {port, PortOpenFault::Busy, "Device or resource busy", PortHolder{17, ""}},
         "/dev/ttyACM0 is in use by another program (process 17): close that program, then "
         "search for devices again"},
        {"held by a program this user may not see",
         {port, PortOpenFault::Busy, "Device or resource busy", std::nullopt},
         "/dev/ttyACM0 is in use by another program: close the program that uses it, then search "
         "for devices again"},
        {"unplugged",
         {port, PortOpenFault::Vanished, "No such file or directory", std::nullopt},
         "/dev/ttyACM0 is no longer there: the instrument was unplugged or switched off. Connect "
         "it and switch it on, then search for devices again"},
        {"anything else",
         {port, PortOpenFault::Other, "Input/output error", std::nullopt},
         "Could not open /dev/ttyACM0: Input/output error. Check the instrument and its cable, "
         "then search for devices again"},
    };
    QList<PortOpenFailure> all;
    QStringList paragraphs;
    for (const Case& c : cases) {
        EXPECT_EQ(port_open_advice(c.failure), c.advice) << c.name;
        all << c.failure;
        paragraphs << c.advice;
    }
    EXPECT_EQ(port_open_advice(all), paragraphs.join("\n\n"));
}
