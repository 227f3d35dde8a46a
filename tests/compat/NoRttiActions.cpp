// Compiled with -fno-rtti (tests/compat/CMakeLists.txt).
#include "tests/compat/NoRttiActions.h"

#include "tests/compat/HostActions.h"

namespace kxtest {

// The object is made in this unit so that its vtable comes from here, without a type_info.
std::unique_ptr<CAction> NoRttiHostVerify() { return std::make_unique<HostVerify>(); }
std::unique_ptr<CAction> NoRttiForeignVerify() { return std::make_unique<ForeignVerify>(); }

}  // namespace kxtest
