/*
 * Checks what ErrorInfo::current() records of the exception being handled: its kind, its message
 * and a trace text that ends with both. The ErrorInfo tests throw and then read the record inside
 * the catch block, because only there is an exception current. The last test looks at the error
 * types themselves, their base class and their kind name.
 */
#include "TavrelCommon/ErrorInfo.h"
#include "TavrelCommon/Errors.h"

#include <gtest/gtest.h>

TEST(ErrorInfo, RecordsKindMessageAndALastLineOfKindAndMessage) {
    try {
        throw ConnectionError("Error communicating with device at /dev/ttyUSB0");
    } catch (...) {
        const auto info = ErrorInfo::current();
        EXPECT_EQ(info.kind, "ConnectionError");
        EXPECT_EQ(info.message, "Error communicating with device at /dev/ttyUSB0");
        // The leading line break shows that kind and message stand on a line of their own.
        EXPECT_TRUE(info.trace.endsWith(
            "\nConnectionError: Error communicating with device at /dev/ttyUSB0"));
        // The trace names this source file, so renaming the file breaks the check.
        EXPECT_TRUE(info.trace.contains("ErrorInfoTest.cpp"));
    }
}

TEST(ErrorInfo, AnEmptyMessageLeavesTheKindAloneOnTheLastLine) {
    try {
        throw ValueError();
    } catch (...) {
        const auto info = ErrorInfo::current();
        EXPECT_EQ(info.kind, "ValueError");
        EXPECT_TRUE(info.message.isEmpty());
        EXPECT_TRUE(info.trace.endsWith("\nValueError"));
    }
}

TEST(ErrorInfo, ReportsNestedCausesFirst) {
    try {
        try {
            throw SerialPortError("port vanished");
        } catch (...) {
            // Keeps the SerialPortError inside the new exception as its cause.
            std::throw_with_nested(ConnectionError("link lost"));
        }
    } catch (...) {
        const auto info = ErrorInfo::current();
        EXPECT_EQ(info.kind, "ConnectionError");
        EXPECT_EQ(info.message, "link lost");
        const auto cause = info.trace.indexOf("SerialPortError: port vanished");
        const auto outer = info.trace.indexOf("ConnectionError: link lost");
        // indexOf() gives -1 for a missing text, and any found position would then pass as the
        // later one.
        ASSERT_GE(cause, 0);
        EXPECT_GT(outer, cause);
        EXPECT_TRUE(info.trace.endsWith("ConnectionError: link lost"));
    }
}

TEST(ErrorInfo, NamesStandardFailuresByTheirClass) {
    try {
        throw std::invalid_argument("bad");
    } catch (...) {
        const auto info = ErrorInfo::current();
        EXPECT_EQ(info.kind, "invalid_argument");
        EXPECT_TRUE(info.trace.endsWith("invalid_argument: bad"));
    }
}

TEST(FailureKinds, KeepTheirFamily) {
    // EXPECT_THROW accepts derived types, so this shows that a handler for ValueError catches
    // both.
    EXPECT_THROW(throw CommandError("x"), ValueError);
    EXPECT_THROW(throw InvalidResponseError("x"), ValueError);
    EXPECT_EQ(std::string(CommandError().kind()), "CommandError");
}
