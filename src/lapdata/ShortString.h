#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrion {

// A length byte followed by up to N single-byte characters, in a field of N + 1 bytes. The bytes
// after the current length keep whatever the field held before: assigning writes the length and
// the characters only, because those stale bytes are part of the lap file as it is saved.
template <std::size_t N>
struct ShortString {
    static_assert(N > 0 && N < 256);
    std::uint8_t length = 0;
    std::array<char, N> chars{};

    // The characters of the current length. A length byte above N (possible in a file from
    // elsewhere) is taken as N, so nothing outside the field is read.
    std::string_view View() const { return {chars.data(), std::min<std::size_t>(length, N)}; }
    std::string Str() const { return std::string(View()); }

    // Writes the length byte and the characters, cut to N.
    void Assign(std::string_view text)
    {
        const std::size_t n = std::min(text.size(), N);
        std::copy_n(text.data(), n, chars.data());
        length = static_cast<std::uint8_t>(n);
    }

    // Compares as short strings: the length bytes must be equal, then every character byte.
    template <std::size_t M>
    bool SameAs(const ShortString<M>& other) const
    {
        return length == other.length && View() == other.View();
    }
};

}  // namespace kestrion
