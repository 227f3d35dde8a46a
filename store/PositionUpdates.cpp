/*
 * Recognises position updates by their key and copies their values into a typed record, checking
 * the whole key before the first write.
 */
#include "store/PositionUpdates.h"

#include <string_view>

namespace {

constexpr std::string_view kPositionKey = "POS_";

CString Text(std::string_view text) { return CString(text.data(), static_cast<int>(text.size())); }

}  // namespace

bool KxReadPositionUpdate(const USER_QX_DATA::updateItem& update, USER_QX_DATA::positionUpdateItem& out) {
    const std::string_view key = update.key.View();
    if (!key.starts_with(kPositionKey)) return false;
    const std::string_view rest = key.substr(kPositionKey.size());
    // The first underscore ends the account, so a contract may contain underscores: POS_A1_X_Y
    // gives A1 and X_Y. An empty account or contract is refused.
    const size_t split = rest.find('_');
    if (split == std::string_view::npos || split == 0 || split + 1 == rest.size()) return false;
    out.account = Text(rest.substr(0, split));
    out.contract = Text(rest.substr(split + 1));
    out.netQuantity = update.tag1;
    out.averagePrice = update.tag2;
    out.fillPrice = update.tag3;
    out.fillNo = update.tag33;
    out.count = update.count;
    return true;
}
