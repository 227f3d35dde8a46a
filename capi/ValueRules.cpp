#include "capi/ValueRules.h"

#include "capi/LastError.h"

namespace {
constexpr std::string_view kLineBreakers = "|\r\n";
}  // namespace

int KxCCheckValue(const char* field, std::string_view value) {
    if (value.size() > KX_MAX_VALUE_LENGTH) return KxCFail(KX_E_BAD_VALUE, "value too long for field", field);
    if (value.find_first_of(kLineBreakers) != std::string_view::npos)
        return KxCFail(KX_E_BAD_VALUE, "a '|', CR or LF in the value of field", field);
    return KX_OK;
}
