#pragma once

#include <memory>

#include "kestrix/Actions.h"

// Actions of host classes made in a unit compiled without run-time type
// information, as a -fno-rtti host makes them: their vtables carry no
// type_info. (A library class made there would share the vtable the rest of
// the test program emits, with its type_info: the old host programs built
// wholly without it cover that case.)
namespace kxtest {

std::unique_ptr<CAction> NoRttiHostVerify();     // a host class derived from CAction_Verify
std::unique_ptr<CAction> NoRttiForeignVerify();  // a host class of its own that gives the verify's type code

}  // namespace kxtest
