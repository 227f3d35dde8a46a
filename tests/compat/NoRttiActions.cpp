// Compiled with -fno-rtti (tests/compat/CMakeLists.txt).
#include "tests/compat/NoRttiActions.h"

namespace {

class HostVerify : public CAction_Verify {
public:
    int m_hostMark = 7;
};

class ForeignVerify : public CAction {
public:
    int GetActionType() override { return 2; }
};

}  // namespace

namespace kxtest {

std::unique_ptr<CAction> NoRttiHostVerify() { return std::make_unique<HostVerify>(); }
std::unique_ptr<CAction> NoRttiForeignVerify() { return std::make_unique<ForeignVerify>(); }

}  // namespace kxtest
