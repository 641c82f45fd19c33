#pragma once

#include "Errors.h"

#include <QMetaType>
#include <QString>

#include <compare>
#include <optional>
#include <vector>

// A text that is not a valid version number.
TAVREL_FAILURE_KIND(InvalidVersion, ValueError);

// A release version number as firmware replies and the remote version file give it: dotted release
// numbers ("1.2.0"), optionally followed by a pre-release ("a1", "beta", "rc2", "c", "pre",
// "preview"), a post-release ("post1", "rev1", "r1") and a development part ("dev3"). Parts may be
// separated by ".", "-" or "_"; letters may be in any case. Epochs ("1!2.0") and local labels
// ("+abc") are not accepted, nor is a text longer than MAX_TEXT_LENGTH characters (surrounding
// blanks aside) or with more than MAX_RELEASE_PARTS release numbers: a version comes from outside
// (a download, an instrument) and is shown in labels.
class Version {
public:
    static constexpr qsizetype MAX_TEXT_LENGTH = 64;
    static constexpr std::size_t MAX_RELEASE_PARTS = 8;

    enum class PreKind { Alpha, Beta, ReleaseCandidate };
    struct PreRelease {
        PreKind kind;
        unsigned long long number;
        bool operator==(const PreRelease&) const = default;
    };

    // Throws InvalidVersion "Invalid version: '{text}'" when the text does not fit (a long text is
    // cut short in the message).
    static Version parse(const QString& text);
    // The same, or none for a text that does not fit.
    static std::optional<Version> tryParse(const QString& text);

    Version() = default; // 0
    explicit Version(std::vector<unsigned long long> release,
                     std::optional<PreRelease> pre = std::nullopt,
                     std::optional<unsigned long long> post = std::nullopt,
                     std::optional<unsigned long long> dev = std::nullopt);

    const std::vector<unsigned long long>& release() const { return release_; }
    const std::optional<PreRelease>& pre() const { return pre_; }
    const std::optional<unsigned long long>& post() const { return post_; }
    const std::optional<unsigned long long>& dev() const { return dev_; }
    bool isPrerelease() const { return pre_.has_value() || dev_.has_value(); }

    // The normalised text: "1.2.0", "1.1.0b0", "2.0rc1.post2.dev3".
    QString toString() const;

    // Release numbers compare part by part, missing trailing parts counting as 0 (1.0 == 1.0.0);
    // for equal release numbers: development release < pre-releases (a < b < rc, then by number)
    // < the plain release < post-releases.
    std::strong_ordering operator<=>(const Version& other) const;
    bool operator==(const Version& other) const { return (*this <=> other) == 0; }

private:
    std::vector<unsigned long long> release_{0};
    std::optional<PreRelease> pre_;
    std::optional<unsigned long long> post_;
    std::optional<unsigned long long> dev_;
};

size_t qHash(const Version& version, size_t seed = 0);

Q_DECLARE_METATYPE(Version)
