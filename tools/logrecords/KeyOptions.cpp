/*
 * Supplies the key options as table entries whose handlers write into the caller's string, and a
 * separate length check to run once parsing is done. Both options write the same string, so the
 * one handled last wins.
 */
#include "tools/logrecords/KeyOptions.h"

#include <fstream>

#include "logging/BlowfishCipher.h"

namespace {

bool ReadKeyFile(const std::string& path, std::string& key) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::getline(in, key);
    // Lets a key file saved with CR LF line ends give the same key as one with LF.
    if (!key.empty() && key.back() == '\r') key.pop_back();
    return true;
}

}  // namespace

std::vector<LongOption> LogKeyOptions(std::string& key) {
    return {
        {"key", LongOption::Value::kRequired, 0,
         [&key](const std::string& value, std::string&) {
             key = value;
             return true;
         }},
        {"key-file", LongOption::Value::kRequired, 0,
         [&key](const std::string& path, std::string& why) {
             if (ReadKeyFile(path, key)) return true;
             why = "cannot read the key file " + path;
             return false;
         }},
    };
}

bool UsableLogKey(const std::string& key, std::string& error) {
    if (!key.empty() && key.size() <= CBlowfishCipher::kMaxKeyLength) return true;
    error = "the key must be 1 to 56 bytes";
    return false;
}
