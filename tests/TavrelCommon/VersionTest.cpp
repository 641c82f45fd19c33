/*
 * Checks how version texts are parsed, normalised, refused and ordered. Accepted spellings go
 * through Version::parse() and back through toString(); refused ones must fail both in parse(), by
 * an exception, and in tryParse(), by an empty result. The ordering test relies on parsing to
 * build its operands.
 */
#include "TavrelCommon/Version.h"

#include <gtest/gtest.h>

TEST(Version, NormalisesEveryAcceptedForm) {
    // Leading zeros go ("01.002" becomes "1.2") but trailing release parts stay. A pre-release
    // without a number gets 0, and the longer or older words shrink to a, b, rc and post.
    const std::pair<const char*, const char*> cases[] = {
        {"1.2.0", "1.2.0"},         {"01.002", "1.2"},
        {" 1.0.1\n", "1.0.1"},      {"1.1.0.beta", "1.1.0b0"},
        {"1.1.0-rc1", "1.1.0rc1"},  {"1.0ALPHA2", "1.0a2"},
        {"1.0_c3", "1.0rc3"},       {"1.0.pre", "1.0rc0"},
        {"1.0-preview4", "1.0rc4"}, {"2.0.post3", "2.0.post3"},
        {"2.0-rev3", "2.0.post3"},  {"2.0r3", "2.0.post3"},
        {"2.0.DEV5", "2.0.dev5"},   {"3.0rc1.post2.dev3", "3.0rc1.post2.dev3"},
    };
    for (const auto& [text, normalised] : cases)
        EXPECT_EQ(Version::parse(text).toString(), normalised) << text;
}

TEST(Version, RejectsTextsThatAreNoVersion) {
    // Unlike a pre-release, "dev" and "post" need a number. The last text has a release part too
    // large for 64 bits.
    for (const char* text :
         {"", "abc", "1.", ".1", "1..2", "v1.0", "1.0-1", "1!2.0", "1.0+local", "1.0.dev",
          "1.0.post", "1.2.0x", "1.0 beta 2", "-1.0", "99999999999999999999999.0"}) {
        EXPECT_THROW(Version::parse(text), InvalidVersion) << text;
        EXPECT_FALSE(Version::tryParse(text)) << text;
    }
    // The loop above already requires "abc" to throw; this looks only at the message, caught
    // through the base class.
    try {
        Version::parse("abc");
    } catch (const ValueError& error) {
        EXPECT_EQ(error.message(), "Invalid version: 'abc'");
    }

    // Limits: the release parts and the length of the text (blanks around it aside).
    EXPECT_TRUE(Version::tryParse("1.2.3.4.5.6.7.8"));
    // Eight release parts are the most that is accepted.
    EXPECT_FALSE(Version::tryParse("1.2.3.4.5.6.7.8.9"));
    // "1." takes two characters, so the text is exactly MAX_TEXT_LENGTH long and one more zero
    // exceeds it.
    const QString longest = "1." + QString(Version::MAX_TEXT_LENGTH - 2, '0');
    EXPECT_TRUE(Version::tryParse("  " + longest + "  "));
    EXPECT_FALSE(Version::tryParse(longest + "0"));
    // One part and 5000 repeats make 5001 parts.
    const QString huge = "1" + QString(".1").repeated(5000);
    try {
        Version::parse(huge);
        ADD_FAILURE() << "a version of 5001 parts was accepted";
    } catch (const ValueError& error) {
        EXPECT_LE(error.message().size(), 100) << "the message quotes the text cut short";
    }
}

TEST(Version, OrdersByReleaseThenDevPreReleasePost) {
    // Every neighbouring pair is compared. The parts compare as numbers, so "1.10" follows
    // "1.1.0".
    const char* ascending[] = {"0.9.5", "1.0.dev1", "1.0a1.dev1", "1.0a1",          "1.0a2",
                               "1.0b0", "1.0rc1",   "1.0",        "1.0.post1.dev1", "1.0.post1",
                               "1.0.1", "1.1.0b0",  "1.1.0rc1",   "1.1.0",          "1.10"};
    for (size_t i = 0; i + 1 < std::size(ascending); ++i) {
        EXPECT_LT(Version::parse(ascending[i]), Version::parse(ascending[i + 1]))
            << ascending[i] << " < " << ascending[i + 1];
        EXPECT_GT(Version::parse(ascending[i + 1]), Version::parse(ascending[i]));
    }
    EXPECT_EQ(Version::parse("1.0"), Version::parse("1.0.0"));
    // Equal versions must hash alike to work as keys, although their texts differ.
    EXPECT_EQ(qHash(Version::parse("1.0")), qHash(Version::parse("1.0.0")));
    EXPECT_EQ(Version::parse("1.0c1"), Version::parse("1.0rc1"));
    EXPECT_NE(Version::parse("1.0"), Version::parse("1.0.post0"));
}
