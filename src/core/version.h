#pragma once

#include <QString>

#include <array>
#include <compare>
#include <optional>

/// A release's number, such as "2.0.1": one to four whole numbers of up to five digits, joined by dots.
/// Missing parts count as 0, so "2.0" and "2.0.0" are the same version.
class Version {
public:
    /// Nothing else, not even a space, a sign or a suffix, reads as a version.
    static std::optional<Version> parse(QStringView text);

    auto operator<=>(const Version&) const = default;

private:
    static constexpr int kMaxParts = 4;
    static constexpr int kMaxDigits = 5; // so that the longest fits the update dialog's title

    std::array<quint32, kMaxParts> m_parts{};
};
