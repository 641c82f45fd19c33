/*
 * Reads, writes, orders and hashes version numbers. Text is checked for length, matched against
 * one pattern and turned into numbers, with a failure at any step giving no version; parse() turns
 * that into an exception. Comparison first looks at the release numbers without trailing zeros,
 * then at a SortKey made from the remaining parts. Hashing drops the same zeros, and must keep
 * doing so for equal versions to meet in a hash.
 */
#include "Version.h"

#include <QHashFunctions>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Release, then optional pre-release, post-release and development parts, each of which may be
// preceded by one separator.
const QRegularExpression& versionPattern() {
    // Only the pre-release number may be left out: "1.0b" matches, while "1.0post" and "1.0dev" do
    // not. The anchors make any leftover text a mismatch.
    static const QRegularExpression pattern(
        R"(^(?<release>[0-9]+(?:\.[0-9]+)*))"
        R"((?:[-_.]?(?<pre_l>alpha|a|beta|b|preview|pre|rc|c)[-_.]?(?<pre_n>[0-9]+)?)?)"
        R"((?:[-_.]?(?<post_l>post|rev|r)[-_.]?(?<post_n>[0-9]+))?)"
        R"((?:[-_.]?dev[-_.]?(?<dev_n>[0-9]+))?$)",
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The conversion reports failure for a number beyond 64 bits, which becomes none instead of a
// wrapped value.
std::optional<unsigned long long> number(const QString& digits) {
    bool ok = false;
    const auto value = digits.toULongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

Version::PreKind preKind(const QString& label) {
    const QString lower = label.toLower();
    if (lower == "a" || lower == "alpha")
        return Version::PreKind::Alpha;
    if (lower == "b" || lower == "beta")
        return Version::PreKind::Beta;
    // Takes the remaining labels of the pattern: "rc", "c", "pre" and "preview".
    return Version::PreKind::ReleaseCandidate;
}

// Release numbers without their trailing zeros, so that 1.0 and 1.0.0 compare equal.
std::vector<unsigned long long> significant(const std::vector<unsigned long long>& release) {
    // {1, 2, 0} becomes {1, 2}, and a release of zeros alone becomes an empty list.
    auto end = release.end();
    while (end != release.begin() && *(end - 1) == 0)
        --end;
    return {release.begin(), end};
}

// Orders the parts that follow the release: a missing part sorts as below given by -1 or above
// every number by a large rank.
struct SortKey {
    int pre_rank; // -1 dev-only, 0..2 a/b/rc, 3 no pre-release
    unsigned long long pre_number;
    int post_rank; // 0 none, 1 present
    unsigned long long post_number;
    int dev_rank; // 0 present, 1 none
    unsigned long long dev_number;
    // Compares the members in the order of their declaration, so moving a field changes how
    // versions sort.
    auto operator<=>(const SortKey&) const = default;
};

SortKey sortKey(const Version& v) {
    // The key of a plain release. 1.0rc1 gives {2, 1, 0, 0, 1, 0} and sorts below it; 1.0.post1
    // gives {3, 0, 1, 1, 1, 0} and sorts above it.
    SortKey key{3, 0, 0, 0, 1, 0};
    if (v.pre()) {
        // Relies on PreKind being declared in the order Alpha, Beta, ReleaseCandidate, giving 0 to
        // 2.
        key.pre_rank = static_cast<int>(v.pre()->kind);
        key.pre_number = v.pre()->number;
    } else if (v.dev() && !v.post()) {
        key.pre_rank = -1; // 1.0.dev1 comes before 1.0a1
    }
    if (v.post()) {
        key.post_rank = 1;
        key.post_number = *v.post();
    }
    // A development part sorts before the same version without one: 1.0.post1.dev2 gives {3, 0, 1,
    // 1, 0, 2}, which lies between 1.0 and 1.0.post1.
    if (v.dev()) {
        key.dev_rank = 0;
        key.dev_number = *v.dev();
    }
    return key;
}

} // namespace

Version::Version(std::vector<unsigned long long> release, std::optional<PreRelease> pre,
                 std::optional<unsigned long long> post, std::optional<unsigned long long> dev)
    : release_(release.empty() ? std::vector<unsigned long long>{0} : std::move(release)),
      pre_(pre), post_(post), dev_(dev) {}

std::optional<Version> Version::tryParse(const QString& text) {
    const QString trimmed = text.trimmed();
    // Tested before matching, so the pattern runs on at most MAX_TEXT_LENGTH characters.
    if (trimmed.size() > MAX_TEXT_LENGTH)
        return std::nullopt;
    const auto match = versionPattern().match(trimmed);
    if (!match.hasMatch())
        return std::nullopt;
    const QStringList parts = match.captured("release").split('.');
    if (static_cast<std::size_t>(parts.size()) > MAX_RELEASE_PARTS)
        return std::nullopt;
    std::vector<unsigned long long> release;
    for (const QString& part : parts) {
        const auto value = number(part);
        if (!value)
            return std::nullopt; // too large for 64 bits
        release.push_back(*value);
    }
    std::optional<PreRelease> pre;
    if (match.hasCaptured("pre_l")) {
        const QString digits = match.captured("pre_n");
        // A label without a number counts as number 0, so "1.1beta" becomes 1.1b0.
        const auto value = digits.isEmpty() ? std::optional(0ULL) : number(digits);
        if (!value)
            return std::nullopt;
        pre = PreRelease{preKind(match.captured("pre_l")), *value};
    }
    std::optional<unsigned long long> post, dev;
    // The assignment inside the condition stores the number and rejects the text when it does not
    // fit 64 bits.
    if (match.hasCaptured("post_n") && !(post = number(match.captured("post_n"))))
        return std::nullopt;
    if (match.hasCaptured("dev_n") && !(dev = number(match.captured("dev_n"))))
        return std::nullopt;
    return Version(std::move(release), pre, post, dev);
}

Version Version::parse(const QString& text) {
    if (auto version = tryParse(text))
        return *version;
    const QString shown = text.size() > MAX_TEXT_LENGTH ? text.left(MAX_TEXT_LENGTH) + "..." : text;
    throw InvalidVersion(QString("Invalid version: '%1'").arg(shown));
}

QString Version::toString() const {
    QStringList parts;
    for (auto value : release_)
        parts << QString::number(value);
    QString text = parts.join('.');
    if (pre_) {
        // Indexed by PreKind, so its order must match the enumeration.
        static const char* labels[] = {"a", "b", "rc"};
        text += labels[static_cast<int>(pre_->kind)] + QString::number(pre_->number);
    }
    if (post_)
        text += ".post" + QString::number(*post_);
    if (dev_)
        text += ".dev" + QString::number(*dev_);
    return text;
}

std::strong_ordering Version::operator<=>(const Version& other) const {
    const auto mine = significant(release_);
    const auto theirs = significant(other.release_);
    // With the zeros gone, a list that is the beginning of the other sorts first: 1.0 is {1} and
    // comes before 1.0.1 with {1, 0, 1}.
    if (auto order = std::lexicographical_compare_three_way(mine.begin(), mine.end(),
                                                            theirs.begin(), theirs.end());
        order != 0)
        return order;
    return sortKey(*this) <=> sortKey(other);
}

size_t qHash(const Version& version, size_t seed) {
    // Equal versions hash alike: trailing zero release numbers are left out.
    const auto release = significant(version.release());
    QString key;
    for (auto value : release)
        key += QString::number(value) + '.';
    // Adds the other parts through a version with release 0: 1.2.0rc1 yields "1.2." and then
    // "0rc1", the same key as 1.2rc1.
    key += Version(std::vector<unsigned long long>{0}, version.pre(), version.post(), version.dev())
               .toString();
    return ::qHash(key, seed);
}
