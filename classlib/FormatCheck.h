#pragma once
// Checked formatting for formats that come from outside the code (string resources of the
// localisation library): the format is first matched against the kinds of the arguments the
// caller really passes, so a translated text with a stray "%s" or "%n" cannot make the
// formatter read a number as a pointer or write through an argument.
#include <windows.h>
#include <cstdarg>
#include <cstddef>
#include <type_traits>

namespace KvFormatting {

// What a variadic argument can safely be read as.
enum class ArgKind : unsigned char {
    Number,      // integers, characters, pointers, floating point: read as a plain value
    WideText,    // zero-terminated UTF-16 string
    NarrowText,  // zero-terminated 8-bit string
};

struct ArgKinds {
    const ArgKind* kinds;
    size_t count;
};

template <typename T>
constexpr ArgKind KindOf()
{
    using U = std::decay_t<T>;
    if constexpr (std::is_same_v<U, std::nullptr_t>)
        return ArgKind::Number;
    else if constexpr (std::is_convertible_v<const U&, const wchar_t*>)
        return ArgKind::WideText;
    else if constexpr (std::is_convertible_v<const U&, const char*>)
        return ArgKind::NarrowText;
    else {
        static_assert(std::is_arithmetic_v<U> || std::is_enum_v<U> || std::is_pointer_v<U>,
                      "only numbers, pointers and strings can be formatted");
        return ArgKind::Number;
    }
}

template <typename... Args>
ArgKinds KindsOf()
{
    static constexpr ArgKind list[sizeof...(Args) + 1] = {KindOf<Args>()..., ArgKind::Number};
    return {list, sizeof...(Args)};
}

// The value that goes through "...": string classes as their character pointer.
template <typename T>
auto Arg(const T& value)
{
    using U = std::decay_t<T>;
    if constexpr (std::is_class_v<U> && std::is_convertible_v<const U&, const wchar_t*>)
        return static_cast<const wchar_t*>(value);
    else
        return value;
}

// True when every conversion of the format reads an argument that is there and of a fitting
// kind. Rejects "%n", conversions and size prefixes the runtime might read differently, widths
// and precisions above 1,024, and more conversions than arguments; fewer conversions than
// arguments are fine.
bool Fits(LPCWSTR format, ArgKinds kinds);

// Formats like IntoV when the format fits the arguments; otherwise leaves an empty, terminated
// buffer and returns -1.
int CheckedIntoV(wchar_t* buffer, size_t capacity, LPCWSTR format, ArgKinds kinds, va_list args);

} // namespace KvFormatting
