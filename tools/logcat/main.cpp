// kestrix-logcat: prints the lines of encrypted Kestrix logs.

#include <cstdio>
#include <string>

#include "kestrix/Version.h"
#include "logging/BlowfishCipher.h"
#include "tools/logcat/LinePrinter.h"
#include "tools/logcat/LogcatOptions.h"
#include "tools/logrecords/CheckedRecords.h"
#include "tools/logrecords/LogFileFeeder.h"

int main(int argc, char** argv) {
    LogcatOptions options;
    std::string error;
    if (!ParseLogcatOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "kestrix-logcat: %s\n%s", error.c_str(), kLogcatUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(kLogcatUsage, stdout);
        return 0;
    }
    if (options.version) {
        // the TLS library too: on Windows it is built into the program
        std::printf("kestrix-logcat %s\n%s\n", KESTRIX_VERSION_STRING, KxTlsLibraryVersion());
        return 0;
    }

    // Static because stdout keeps using the buffer until it is flushed at exit, after main's
    // locals are gone. setvbuf has to come before the first output on the stream. With full
    // buffering, lines reach a terminal or pipe late unless someone flushes, which is why the
    // reports and the follow loop call fflush.
    static char outBuffer[1 << 16];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);

    CBlowfishCipher cipher;
    // ParseLogcatOptions has already refused an empty or overlong key.
    cipher.SetKey(reinterpret_cast<const unsigned char*>(options.key.data()), options.key.size());
    const LineFormat format = options.json ? LineFormat::kJson : options.csv ? LineFormat::kCsv : LineFormat::kText;
    LinePrinter printer(stdout, options.grep, format);
    CheckedRecords records("kestrix-logcat", stdout, stderr,
                           [&printer](uint64_t offset, std::string_view line) { printer.Print(offset, line); });
    LogFileFeeder feeder("kestrix-logcat", cipher, records);
    printer.Begin();

    bool damageFound = false;
    bool fileError = false;
    for (size_t i = 0; i < options.files.size(); ++i) {
        records.SetFileName(options.files[i]);
        printer.SetFileName(options.files[i]);
        // Only the last file may be followed, since a followed read does not come back to let the
        // next file start.
        bool last = i + 1 == options.files.size();
        // A file that fails does not stop the loop; the files after it are still printed.
        if (!feeder.Read(options.files[i], options.follow && last, damageFound)) fileError = true;
        records.FinishFile();
    }
    std::fflush(stdout);
    if (fileError) return 2;
    // A file error outranks damage: with both, the status is 2.
    return damageFound || records.UnreadableFound() ? 1 : 0;
}
