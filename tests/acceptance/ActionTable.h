// The host's request objects by name, for scripts: "AddOrder tag0=FUTA tag4=1" makes a
// CAction_AddOrder with those fields. Field names are the member names without "m_"; the legs of
// an OAO chain are "leg1.tag0" and so on.
#pragma once

#include <memory>
#include <string>

#include "kestrix/Actions.h"

namespace kxaccept {

class ActionTable {
public:
    // A new action of that class name ("AddOrder" for CAction_AddOrder), or null.
    static std::unique_ptr<CAction> Make(const std::string& name);
    // Sets a field from its text; false when the action has no such field or an int field gets
    // something that is not a number.
    static bool Set(CAction& action, const std::string& field, const std::string& value);
    // A field's value as text; false when there is no such field.
    static bool Get(CAction& action, const std::string& field, std::string& value);
};

}  // namespace kxaccept
