/*
 * Decodes a complete encrypted log held in memory: one Feed with all the bytes, then Finish, both
 * reporting into the returned ReadBack.
 */
#include "tests/support/LogRecords.h"

#include "logging/BlowfishCipher.h"

ReadBack ReadLogBytes(const std::string& bytes, const std::string& key) {
    CBlowfishCipher cipher;
    cipher.SetKey(reinterpret_cast<const unsigned char*>(key.data()), key.size());
    ReadBack result;
    CLogReader reader(cipher);
    reader.Feed(bytes, result);
    reader.Finish(result);
    return result;
}
