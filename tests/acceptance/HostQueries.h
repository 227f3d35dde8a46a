// What a host reads back from the engine, by name, for scripts: "OrderID", "ErrorCode",
// "order 100001 status", "position FUTA quantity", "Orders" (the number of order rows) and so on.
// Every value is text; a row that is not there reads as "none".
#pragma once

#include <string>
#include <vector>

class CKestrix;

namespace kxaccept {

class HostQueries {
public:
    // The value of query `name` with its arguments; false when the name or an argument is unknown
    // (`value` then says why).
    static bool Read(CKestrix& engine, const std::string& name, const std::vector<std::string>& args,
                     std::string& value);
};

}  // namespace kxaccept
