// Arbitrary bytes through the reply path: nothing but ValueError may come out, and nothing grows
// without bound.
#include "TavrelDeviceFinder/DeviceFinder.h"

#include "TavrelCommon/Errors.h"
#include "TavrelSerial/CommandFraming.h"
#include "TavrelSerial/SerialLink.h"
#include "support/PtyPair.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace {

// Bytes that matter to the parsers, mixed with arbitrary ones (invalid UTF-8 included).
QByteArray randomReply(std::mt19937& random) {
    // The brackets, query mark, line ends and digits are drawn often enough to form near-valid
    // frames, which reach deeper into the parsers than pure noise.
    static const QByteArray alphabet =
        "<>:? \t\r\nMCPD12 abcinvalid commandno response0123456789.-e";
    // A length of 0 is possible, so the empty reply is tried too.
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::bernoulli_distribution arbitrary(0.15);
    QByteArray reply;
    for (int n = length(random); n > 0; --n)
        reply += arbitrary(random) ? char(anyByte(random)) : alphabet[pick(random)];
    return reply;
}

} // namespace

TEST(ReplyFuzz, CleaningSplittingAndParsingFailOnlyWithValueError) {
    // The fixed seed makes a failing run repeatable.
    std::mt19937 random(20261215);
    for (int i = 0; i < 20000; ++i) {
        const QByteArray reply = randomReply(random);
        try {
            const QString decoded = decode_reply(reply);
            for (const auto framing : {ReplyFraming::SubDevice, ReplyFraming::Instrument}) {
                for (const QString prefix : {"", "MC1 ", "PD2 "}) {
                    const QString cleaned = clean_reply(decoded, framing, prefix);
                    // Cleaning may drop characters but must never add any, whichever framing and
                    // prefix it is given.
                    ASSERT_LE(cleaned.size(), decoded.size());
                    try {
                        const Reply words = split_reply(cleaned);
                        // Splitting has two permitted results: a non-empty first word here, or a
                        // ValueError, which the handler below accepts for blank text alone.
                        ASSERT_FALSE(words.word.isEmpty());
                        for (const QString& value : words.values) {
                            try {
                                to_whole(value);
                                to_real(value);
                            } catch (const ValueError&) {
                            }
                        }
                    } catch (const ValueError&) {
                        ASSERT_TRUE(cleaned.trimmed().isEmpty());
                    }
                }
            }
        } catch (const ValueError&) {
        }
        try {
            // This parser takes the raw bytes and has a try block of its own, so it also runs on
            // replies that decode_reply rejected.
            const QString value = parse_response(reply);
            ASSERT_LE(value.size(), reply.size());
        } catch (const ValueError&) {
        }
    }
}

TEST(ReplyFuzz, GarbageOnTheLineNeverGrowsALineBeyondItsLimit) {
    PtyPair pty;
    SerialLink link({pty.slavePath(), 115200, 0.2, 1.0});
    std::mt19937 random(7);
    std::thread device([&] {
        // Every fiftieth send carries 5000 bytes with no line end, 40 such runs in all, to push a
        // line towards its limit.
        for (int i = 0; i < 2000; ++i)
            pty.send(randomReply(random) + (i % 50 == 0 ? QByteArray(5000, 'x') : QByteArray()));
    });
    int lines = 0;
    for (;;) {
        try {
            const QByteArray line = link.readLine();
            // An empty line ends the loop. A ValueError does not: reading goes on with the next
            // line.
            if (line.isEmpty())
                break;
            ASSERT_LE(line.size(), SerialLink::MAX_LINE_LENGTH + 1);
            ++lines;
        } catch (const ValueError&) {
        }
    }
    device.join();
    // Without this count the test would also pass if nothing had been read.
    EXPECT_GT(lines, 100);
}
