/*
 * Checks where the list of serial ports gets its additional entries: from text of the form
 * path:vendor:product and from ports registered at run time. Both sources are merged into
 * list_serial_ports, which names a device once however often it was given. Registration and
 * environment are shared by the whole process, so the test that changes them also undoes it.
 */
#include "TavrelSerial/PortListing.h"

#include <gtest/gtest.h>

TEST(PortListing, ParsesExtraPortEntriesAndSkipsMalformedOnes) {
    // The ids are hexadecimal in either case and need no leading zero, so 101 reads as 0x0101. The
    // blank after a comma is dropped. An entry without ids, with "zz", or with 10000, one more
    // than 16 bits hold, is skipped without losing its neighbours.
    const auto ports = parse_extra_ports("/tmp/ttyV0:1a86:0101, /dev/pts/7:1A86:101,"
                                         "nocolon,/tmp/x:zz:0101,/tmp/y:1a86:10000");
    ASSERT_EQ(ports.size(), 2);
    EXPECT_EQ(ports[0], (SerialPortDetails{"/tmp/ttyV0", 0x1a86, 0x0101}));
    EXPECT_EQ(ports[1], (SerialPortDetails{"/dev/pts/7", 0x1a86, 0x0101}));
}

TEST(PortListing, ListsRegisteredAndEnvironmentPortsOnce) {
    register_virtual_port({"/dev/pts/99", 0x1a86, 0x0101});
    register_virtual_port({"/dev/pts/99", 0x1a86, 0x0101});
    qputenv("LUMIVANE_EXTRA_PORTS", "/dev/pts/99:1a86:0101,/tmp/sim:0403:0101");
    const auto ports = list_serial_ports();
    // Unset before the checks, so that the later listing sees registered ports only.
    qunsetenv("LUMIVANE_EXTRA_PORTS");
    EXPECT_EQ(std::count_if(ports.begin(), ports.end(),
                            [](const auto& p) { return p.device == "/dev/pts/99"; }),
              1);
    EXPECT_TRUE(ports.contains(SerialPortDetails{"/tmp/sim", 0x0403, 0x0101}));

    // One call is enough although the port was registered twice.
    unregister_virtual_port("/dev/pts/99");
    const auto after = list_serial_ports();
    EXPECT_FALSE(std::any_of(after.begin(), after.end(),
                             [](const auto& p) { return p.device == "/dev/pts/99"; }));
}
