#pragma once

#include <QMetaType>
#include <QString>

#include <compare>
#include <cstdint>

// A span of time in hours, minutes and seconds, as the periodic-measurement fields, the
// measurement presenter and the status bar exchange it. It is always compared and combined
// through its total number of seconds; the three fields are kept as given, so LongTime(0, 90, 0)
// is valid and lasts 5400 s. Results of arithmetic are normalised by fromSeconds.
class LongTime {
public:
    std::int64_t hours = 0;
    std::int64_t minutes = 0;
    double seconds = 0.0;

    LongTime() = default;
    LongTime(std::int64_t hours, std::int64_t minutes, double seconds)
        : hours(hours), minutes(minutes), seconds(seconds) {}

    // hours = floor(t / 3600), minutes = floor((t mod 3600) / 60), seconds = t mod 60, with
    // "mod" taking the sign of the divisor: minutes lie in 0..59 and seconds in [0, 60) even for
    // negative t (-1 s gives -1 h 59 min 59 s).
    static LongTime fromSeconds(double t);
    static LongTime fromSeconds(std::int64_t t);
    static LongTime fromSeconds(int t) { return fromSeconds(std::int64_t(t)); }

    double asSeconds() const { return double(hours) * 3600.0 + double(minutes) * 60.0 + seconds; }
    double asMinutes() const { return double(hours) * 60.0 + double(minutes) + seconds / 60.0; }
    double asHours() const { return double(hours) + double(minutes) / 60.0 + seconds / 3600.0; }

    // HH:MM:SS: hours and minutes with at least two digits (a minus sign counts as one), and the
    // seconds rounded half to even, so 59.5 s shows as 60.
    QString toString() const;

    // True exactly when the time is longer than zero.
    explicit operator bool() const { return asSeconds() > 0; }
    explicit operator double() const { return asSeconds(); }

    friend LongTime operator+(const LongTime& a, const LongTime& b) {
        return fromSeconds(a.asSeconds() + b.asSeconds());
    }
    friend LongTime operator+(const LongTime& a, double b) {
        return fromSeconds(a.asSeconds() + b);
    }
    friend LongTime operator-(const LongTime& a, const LongTime& b) {
        return fromSeconds(a.asSeconds() - b.asSeconds());
    }
    friend LongTime operator-(const LongTime& a, double b) {
        return fromSeconds(a.asSeconds() - b);
    }
    LongTime& operator+=(const LongTime& other) { return *this = *this + other; }
    LongTime& operator+=(double other) { return *this = *this + other; }
    LongTime& operator-=(const LongTime& other) { return *this = *this - other; }
    LongTime& operator-=(double other) { return *this = *this - other; }

    friend bool operator==(const LongTime& a, const LongTime& b) {
        return a.asSeconds() == b.asSeconds();
    }
    friend bool operator==(const LongTime& a, double b) { return a.asSeconds() == b; }
    friend std::partial_ordering operator<=>(const LongTime& a, const LongTime& b) {
        return a.asSeconds() <=> b.asSeconds();
    }
    friend std::partial_ordering operator<=>(const LongTime& a, double b) {
        return a.asSeconds() <=> b;
    }
};

// Text form for logs and reports.
inline QString to_text(const LongTime& time) {
    return time.toString();
}

Q_DECLARE_METATYPE(LongTime)
