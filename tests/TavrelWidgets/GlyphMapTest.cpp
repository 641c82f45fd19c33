#include "TavrelWidgets/GlyphMap.h"

#include <gtest/gtest.h>

#include <optional>

TEST(GlyphMap, FindsEveryListedNameByBisectionAndNothingElse) {
    // Sorted in byte order, as the build writes it: a name that is the start of another comes
    // first, and a line without a valid code point is never an answer.
    const GlyphMap map(QByteArray("ab f001\n"
                                  "ab-testing f002\n"
                                  "abacus f003\n"
                                  "broken zz\n"
                                  "no-code\n"
                                  "play e3d0\n"
                                  "zoom-out f6ec\n"));
    const struct {
        const char* name;
        std::optional<char32_t> code;
    } cases[] = {
        {"ab", 0xf001},
        {"ab-testing", 0xf002},
        {"abacus", 0xf003},
        {"play", 0xe3d0},
        {"zoom-out", 0xf6ec},
        {"a", std::nullopt},
        {"ab-", std::nullopt},
        {"abc", std::nullopt},
        {"zoom", std::nullopt},
        {"zzz", std::nullopt},
        {"", std::nullopt},
        {"broken", std::nullopt},
        {"no-code", std::nullopt},
        {"play e3d0", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(map.find(c.name), c.code) << c.name;
}

TEST(GlyphMap, AnEmptyMapOrOneWithoutAFinalLineBreakStillAnswers) {
    EXPECT_EQ(GlyphMap().find("play"), std::nullopt);
    const GlyphMap last(QByteArray("pause e39e\nplay e3d0"));
    EXPECT_EQ(last.find("play"), char32_t(0xe3d0));
    EXPECT_EQ(last.find("pause"), char32_t(0xe39e));
    EXPECT_EQ(last.find("stop"), std::nullopt);
}
