#pragma once

#include <typeinfo>

#include "kestrix/Actions.h"

// Which library class a host's action is, with no virtual of the library's
// own: the action classes' vtables stay as hosts were built against them.
//
// A host built with run-time type information gives every action class a
// type_info, and dynamic_cast answers, also for a host class derived from a
// library class. A host built without it (-fno-rtti) leaves the type_info
// slot of its vtables null; such an action is taken as the class its type
// code names, which is the class it is unless the host gave a library class
// another class's code.

// Whether the object's class was compiled with run-time type information. On
// the Itanium C++ ABI (GCC and Clang, MinGW-w64 included) the word before the
// first virtual function of a vtable points at the class's type_info, and is
// null for a class compiled without it.
inline bool KxHasTypeInfo(const CAction& action) noexcept {
#if defined(__GXX_ABI_VERSION)
    const void* const* vtable = *reinterpret_cast<const void* const* const*>(&action);
    return vtable[-1] != nullptr;
#else
    (void)action;
    return true;
#endif
}

// The type code of the library class Class (what its GetActionType returns).
template <class Class>
int KxClassTypeCode() {
    static const int code = Class().GetActionType();
    return code;
}

// Whether action is a Class (or a host class derived from one).
template <class Class>
bool KxIsA(const CAction& action) {
    if (!KxHasTypeInfo(action)) return const_cast<CAction&>(action).GetActionType() == KxClassTypeCode<Class>();
    return dynamic_cast<const Class*>(&action) != nullptr;
}

// The action as the library class Class, or null when it is not one.
template <class Class>
Class* KxActionAs(CAction& action) {
    return KxIsA<Class>(action) ? static_cast<Class*>(&action) : nullptr;
}
