/*
 * Takes the bytes before the first newline as the key; an empty file gives "".
 */
#include "tools/logrecords/KeyFile.h"

#include <fstream>

bool ReadKeyFile(const std::string& path, std::string& key) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::getline(in, key);
    if (!key.empty() && key.back() == '\r') key.pop_back();
    return true;
}
