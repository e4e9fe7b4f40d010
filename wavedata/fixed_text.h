// Short texts of trace, station and data-set headers. They keep the fixed
// sizes of the file formats they go to, so a text is cut at assignment, never
// on the way to a file: at most N - 1 characters, always terminated.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

template <std::size_t N>
class Fixed_Text {
    static_assert(N >= 2);

public:
    static constexpr std::size_t max_length = N - 1;

    Fixed_Text() = default;
    Fixed_Text(std::string_view text) { Set(text); }  // NOLINT: assignment from text is the point
    Fixed_Text& operator=(std::string_view text)
    {
        Set(text);
        return *this;
    }

    // Keeps the first max_length characters of `text`, up to an embedded
    // terminator; the rest of the field is zeroed.
    void Set(std::string_view text)
    {
        std::size_t n = text.size() < max_length ? text.size() : max_length;
        const void* stop = std::memchr(text.data(), '\0', n);
        if (stop) n = static_cast<std::size_t>(static_cast<const char*>(stop) - text.data());
        std::memset(text_, 0, N);
        std::memcpy(text_, text.data(), n);
    }

    std::string_view View() const { return {text_, std::strlen(text_)}; }
    std::string Str() const { return std::string(View()); }
    const char* c_str() const { return text_; }
    std::size_t size() const { return std::strlen(text_); }
    bool empty() const { return text_[0] == '\0'; }

    // Character i, or '\0' at and beyond the end of the field.
    char operator[](std::size_t i) const { return i < N ? text_[i] : '\0'; }

    // Writes character i when i < max_length (the component letter of a
    // channel code, for instance); a '\0' cuts the text there. Returns false,
    // changing nothing, for i outside the field. Characters between the
    // current end and i are blanks so the text stays one piece.
    bool Put(std::size_t i, char c)
    {
        if (i >= max_length) return false;
        for (std::size_t k = size(); k < i; ++k) text_[k] = ' ';
        text_[i] = c;
        if (c == '\0') std::memset(text_ + i, 0, N - i);
        return true;
    }

    friend bool operator==(const Fixed_Text& a, std::string_view b) { return a.View() == b; }

private:
    char text_[N] = {};
};
