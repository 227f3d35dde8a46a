#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The C interface's sized structs (kx_call_info, kx_login,
// kx_reconnect_policy) grow at their end only, and a host's size field says
// which layout it was built with. Each struct lists where its fields after
// size end, in layout order, each written as KXC_FIELD_END(struct, field).
#define KXC_FIELD_END(type, field) (offsetof(type, field) + sizeof(type::field))

// The bytes of the whole fields within size (the size field's own included):
// a size that ends inside a field is rounded down to the field before, so a
// host never gives or gets part of a text pointer or of a number.
template <size_t N>
constexpr size_t KxCWholeFields(const size_t (&fieldEnds)[N], size_t size) {
    size_t whole = sizeof(uint32_t);
    for (size_t end : fieldEnds)
        if (end <= size) whole = end;
    return whole;
}

// Reads a host's sized struct into out, which holds the defaults: the whole
// fields the host's size covers are taken, a field past it (added after the
// host's layout) keeps its default, and bytes past this library's layout (a
// later header's fields) are not read. False, with out untouched, for a size
// below firstSize, the end of the struct's first published layout.
template <typename T, size_t N>
bool KxCReadSized(const T& host, const size_t (&fieldEnds)[N], size_t firstSize, T& out) {
    static_assert(std::is_trivially_copyable_v<T>, "a sized struct is plain data");
    if (host.size < firstSize) return false;
    std::memcpy(&out, &host, KxCWholeFields(fieldEnds, std::min<size_t>(host.size, sizeof(T))));
    return true;
}
