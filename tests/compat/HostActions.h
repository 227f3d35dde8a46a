#pragma once

#include "kestrix/Actions.h"

// Two host classes, included by a unit compiled with run-time type
// information (ActionClass_test.cpp) and by one compiled without
// (NoRttiActions.cpp): each unit has its own, in the unnamed namespace.
namespace {

class HostVerify : public CAction_Verify {
public:
    int m_hostMark = 7;
};

// Not derived from CAction_Verify, though it gives the verify's type code.
class ForeignVerify : public CAction {
public:
    int GetActionType() override { return 2; }
};

}  // namespace
