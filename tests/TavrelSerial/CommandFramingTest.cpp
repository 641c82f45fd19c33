/*
 * Pins down the text protocol in both directions through free functions, so no port or device is
 * needed. On the way out, format_command builds the bracketed bytes and reply_key reduces them
 * again to prefix and command name. On the way in, decode_reply turns bytes into text, clean_reply
 * takes off brackets and prefix, split_reply separates the words, and to_whole and to_real convert
 * them. Input that a step cannot read ends in a ValueError, which keeps a damaged reply from
 * passing as a value.
 */
#include "TavrelSerial/CommandFraming.h"
#include "TavrelCommon/Errors.h"

#include <gtest/gtest.h>

TEST(CommandFraming, FormatsBareQueryAndSetForms) {
    struct Case {
        QString prefix;
        QString name;
        CommandArguments arguments;
        QByteArray bytes;
    };
    // A "?" anywhere among the arguments makes the command a query: the mark joins the name
    // without a blank and the other arguments are dropped, so {5, "?"} gives <wavelength?>.
    // Otherwise the words are joined by blanks, and a real keeps its decimal (450.0) where an
    // integer has none (50). Empty optionals are left out, but the blank after the name stays, as
    // in "<name >".
    const Case cases[] = {
        {"MC1 ", "wavelength", {"?"}, "<MC1 wavelength?>"},
        {"MC1 ", "wavelength", {"?", 5}, "<MC1 wavelength?>"},
        {"", "wavelength", {5, "?"}, "<wavelength?>"},
        {"MC1 ", "wavelengthd", {452.5}, "<MC1 wavelengthd 452.5>"},
        {"MC2 ", "wavelength", {450.0}, "<MC2 wavelength 450.0>"},
        {"", "cubic", {1e-05}, "<cubic 1e-05>"},
        {"", "constant", {1e16}, "<constant 1e+16>"},
        {"PD2 ", "read", {}, "<PD2 read>"},
        {"PD1 ", "temp?", {}, "<PD1 temp?>"},
        {"PD1 ", "tcomp", {1}, "<PD1 tcomp 1>"},
        {"", "LS1", {50}, "<LS1 50>"},
        {"", "move", {200, 500}, "<move 200 500>"},
        {"", "goto", {-12}, "<goto -12>"},
        {"", "name", {std::nullopt, std::optional<int>()}, "<name >"},
        {"", "name", {std::nullopt, 7, std::optional<double>(2.5)}, "<name 7 2.5>"},
        {"", "say", {"text", QString("more")}, "<say text more>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_command(c.prefix, c.name, c.arguments), c.bytes) << c.bytes.constData();
}

TEST(CommandFraming, ReplyKeyIsThePrefixAndTheCommandName) {
    // The name ends at the question mark or at the first blank after the prefix. The prefix has to
    // be passed for its own blank not to end the name: without it, "<MC2 serial?>" stops at MC2.
    const std::tuple<QByteArray, QString, QByteArray> cases[] = {
        {"<MC1 wavelength?>", "MC1 ", "MC1 wavelength"},
        {"<MC1 wavelengthd 452.5>", "MC1 ", "MC1 wavelengthd"},
        {"<PD1 temp?>", "PD1 ", "PD1 temp"},
        {"<PD2 read>", "PD2 ", "PD2 read"},
        {"<LS1 50>", "", "LS1"},
        {"<LS1?>", "", "LS1"},
        {"<device?>", "", "device"},
        {"<MC2 serial?>", "", "MC2"}, // discovery's fixed queries name their prefix themselves
        {"<name >", "", "name"},
    };
    for (const auto& [command, prefix, key] : cases)
        EXPECT_EQ(reply_key(command, prefix), key) << command.constData();
}

TEST(CommandFraming, CleansRepliesPerFraming) {
    struct Case {
        const char* line;
        ReplyFraming framing;
        QString prefix;
        QString cleaned;
    };
    const auto sub = ReplyFraming::SubDevice;
    const auto instrument = ReplyFraming::Instrument;
    // SubDevice framing ends the text at the first closing bracket, while Instrument framing takes
    // brackets off the ends only. So "<<a>b>" becomes "a" under the first and "a>b" under the
    // second. A prefix that the reply does not start with is left alone, and a bracket missing on
    // either side does no harm.
    const Case cases[] = {
        {"<MC1 pos 1200>\r\n", sub, "MC1 ", "pos 1200"},
        {"<MC1 pos 1200>\r\n", instrument, "", "MC1 pos 1200"},
        {"<MC1 pos 1200>\r\n", sub, "", "MC1 pos 1200"},
        {"<LS1 50>>\n", instrument, "", "LS1 50"},
        {"<LS1 50>>\n", sub, "", "LS1 50"},
        {"<<a>b>\n", instrument, "", "a>b"},
        {"<<a>b>\n", sub, "", "a"},
        {"<>\n", sub, "", ""},
        {"<>\n", instrument, "", ""},
        {"", sub, "MC2 ", ""},
        {"\t <MC2 no response> \r\n", sub, "MC2 ", "no response"},
        {"<MC1 MC1 x>", sub, "MC1 ", "MC1 x"}, // the prefix goes once
        {"<MC1x>", sub, "MC1 ", "MC1x"},       // only with its blank
        {"pos 5<", sub, "", "pos 5"},
        {"<pos 5", instrument, "", "pos 5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clean_reply(decode_reply(c.line), c.framing, c.prefix), c.cleaned) << c.line;
}

TEST(CommandFraming, SplitsAtWhitespaceRunsAndRejectsEmptyReplies) {
    EXPECT_EQ(split_reply("pos 1200"), (Reply{"pos", {"1200"}}));
    // A run of blanks and tabs is one separator, so no empty words appear and the positions of the
    // values hold.
    EXPECT_EQ(split_reply("MC1 pos\t 1200  3"), (Reply{"MC1", {"pos", "1200", "3"}}));
    EXPECT_EQ(split_reply("ok"), (Reply{"ok", {}}));
    EXPECT_THROW(split_reply(""), ValueError);
    EXPECT_THROW(split_reply(" \t"), ValueError);
    // A reply of one word is valid; only asking for its first value throws.
    EXPECT_THROW(split_reply("ok").first(), ValueError);
    // Neither 0xff nor 0xfe can occur in UTF-8, so decoding throws instead of slipping replacement
    // characters into the text.
    EXPECT_THROW(decode_reply("<pos \xff\xfe>\n"), ValueError);
}

TEST(CommandFraming, RecognisesRejectionsAndMissingSubDevicesInAnyCase) {
    EXPECT_TRUE(is_rejection("INVALID COMMAND"));
    EXPECT_TRUE(is_rejection("foo Invalid Command bar"));
    EXPECT_FALSE(is_rejection("invalid"));
    EXPECT_TRUE(is_no_response("No Response"));
    EXPECT_FALSE(is_no_response("response"));
}

TEST(CommandFraming, WritesSentBytesAsAByteLiteral) {
    EXPECT_EQ(sent_text("<pos?>"), "b'<pos?>'");
    EXPECT_EQ(sent_text("<MC1 foo?>"), "b'<MC1 foo?>'");
    // Single quotes are the rule; text that contains one is put in double quotes so that it needs
    // no escape.
    EXPECT_EQ(sent_text("<a'b>"), "b\"<a'b>\"");
    EXPECT_EQ(sent_text("<\\\n\xff>"), "b'<\\\\\\n\\xff>'");
}

TEST(CommandFraming, ConvertsValueWords) {
    EXPECT_EQ(to_whole("1200"), 1200);
    EXPECT_EQ(to_whole("-3"), -3);
    EXPECT_EQ(to_whole("+7"), 7);
    EXPECT_DOUBLE_EQ(to_real("452.5"), 452.5);
    EXPECT_DOUBLE_EQ(to_real("-1e-3"), -0.001);
    EXPECT_DOUBLE_EQ(to_real(".5"), 0.5);
    EXPECT_DOUBLE_EQ(to_real("5."), 5.0);
    // The whole word must be a decimal integer that fits: "1.5" is not truncated, "0x10" is not
    // read as hexadecimal, and twenty nines exceed even 64 bits.
    for (const char* word : {"", "1.5", "abc", "undef", "1 2", "0x10", "99999999999999999999"})
        EXPECT_THROW(to_whole(word), ValueError) << word;
    // Words that many parsers accept are refused too: "nan" and "inf" are no measurements, and
    // "1e999" overflows a double.
    for (const char* word : {"", "abc", "nan", "inf", "1e", "1.2.3", "1e999"})
        EXPECT_THROW(to_real(word), ValueError) << word;
}

TEST(CommandFraming, ALineCutInsideItsBracketsIsUnreadable) {
    // A line is cut when it has content but, trailing whitespace aside, no closing bracket at its
    // end. Without this check "<PD1 read 12" would pass for a reading of 12 although more digits
    // may have been due. Blank lines pass here, as split_reply rejects them.
    const std::pair<QByteArray, bool> cases[] = {
        {"<PD1 read 12", true},
        {"<PD1 read 1234567>\r\n", false},
        {"<PD1 read 1234567>", false}, // closed, only the line feed missing
        {"", false},
        {"  \r", false},
        {"<LS1 50>>", false},
        {"ad 123", true},
    };
    for (const auto& [line, cut] : cases) {
        if (cut)
            EXPECT_THROW(check_not_cut(line), ValueError) << line.constData();
        else
            EXPECT_NO_THROW(check_not_cut(line)) << line.constData();
    }
}
