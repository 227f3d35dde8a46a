#pragma once

#include <cstddef>
#include <string_view>

// How paths are cut into folders: on POSIX systems by "/"; on Windows by "\"
// and "/" (both are accepted there), after an optional drive ("C:").
// kPathSeparator is what the library writes when it appends a folder.

#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
constexpr bool KxIsPathSeparator(char c) { return c == '\\' || c == '/'; }
constexpr size_t KxDriveLength(std::string_view path) {
    bool letter = path.size() >= 2 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return letter && path[1] == ':' ? 2 : 0;
}
#else
inline constexpr char kPathSeparator = '/';
constexpr bool KxIsPathSeparator(char c) { return c == '/'; }
constexpr size_t KxDriveLength(std::string_view) { return 0; }
#endif

// Index of the last separator in path[0..before), or npos.
constexpr size_t KxLastSeparator(std::string_view path, size_t before = std::string_view::npos) {
    size_t i = before < path.size() ? before : path.size();
    while (i > 0) {
        --i;
        if (KxIsPathSeparator(path[i])) return i;
    }
    return std::string_view::npos;
}

// Index of the first separator at or after from, or npos.
constexpr size_t KxNextSeparator(std::string_view path, size_t from) {
    for (size_t i = from; i < path.size(); ++i)
        if (KxIsPathSeparator(path[i])) return i;
    return std::string_view::npos;
}
