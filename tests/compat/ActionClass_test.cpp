// Which library class an action is, from hosts built with and without
// run-time type information: the class check the request composer and the
// reply copy rely on, with no virtual of the library's own.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "kestrix/Actions.h"
#include "requests/ActionClass.h"
#include "tests/compat/HostActions.h"
#include "tests/compat/NoRttiActions.h"

namespace {

struct ClassCase {
    const char* name;
    std::function<std::unique_ptr<CAction>()> make;
    bool typeInfo;   // the object's vtable carries a type_info
    bool isVerify;   // taken as a CAction_Verify
    bool hasFields;  // really one, so a verify's fields are in the object
};

const ClassCase kCases[] = {
    {"library class, with type information", [] { return std::make_unique<CAction_Verify>(); }, true, true, true},
    {"host class derived from it", [] { return std::make_unique<HostVerify>(); }, true, true, true},
    // With type information the type code alone does not make a class.
    {"foreign class giving its type code", [] { return std::make_unique<ForeignVerify>(); }, true, false, false},
    {"host class derived from it, without type information", kxtest::NoRttiHostVerify, false, true, true},
    // Without type information the type code names the class (Actions.h says so); the object is
    // still a plain CAction, too small for a verify's fields.
    {"foreign class giving its type code, without type information", kxtest::NoRttiForeignVerify, false, true,
     false},
};

class ActionClassTest : public ::testing::TestWithParam<ClassCase> {};

#if defined(KESTRIX_VPTR_CHECKED)
constexpr bool kVptrChecked = true;
#else
constexpr bool kVptrChecked = false;
#endif

TEST_P(ActionClassTest, TheClassIsToldWithOrWithoutTypeInformation) {
    const ClassCase& c = GetParam();
    if (!c.typeInfo && kVptrChecked)
        GTEST_SKIP() << "the sanitizer's vptr check needs the type information these objects lack";
    const std::unique_ptr<CAction> action = c.make();
    EXPECT_EQ(KxHasTypeInfo(*action), c.typeInfo);
    EXPECT_EQ(KxIsA<CAction_Verify>(*action), c.isVerify);
    EXPECT_EQ(KxActionAs<CAction_Verify>(*action) != nullptr, c.isVerify);
    // Never another class than the one its type code names.
    EXPECT_FALSE(KxIsA<CAction_ITSVerify>(*action));
    EXPECT_FALSE(KxIsA<CAction_AddOrder>(*action));
    CAction_Verify* verify = KxActionAs<CAction_Verify>(*action);
    if (verify != nullptr && c.hasFields) {
        verify->m_done = 1;  // the cast object is the real one: its fields are where the class has them
        EXPECT_EQ(verify->m_done, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, ActionClassTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ClassCase>& info) { return std::to_string(info.index); });

}  // namespace
