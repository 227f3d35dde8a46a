#include "tools/options/LongOptions.h"

#include <getopt.h>

namespace {

// getopt_long's value for table entry i; above every short-option letter.
constexpr int kFirstId = 256;
// getopt_long's words for LongOption::Value, in its order.
constexpr int kHasArg[] = {no_argument, required_argument, optional_argument};
constexpr const char* kShortSuffix[] = {"", ":", "::"};

// The option as the user wrote it, without any "=value" part.
std::string Written(const char* arg) {
    std::string text = arg != nullptr ? arg : "";
    return text.substr(0, text.find('='));
}

}  // namespace

bool ParseLongOptions(int argc, char** argv, const std::vector<LongOption>& table,
                      std::vector<std::string>* operands, std::string& error) {
    std::vector<option> options;
    // ':' first: a missing value is reported as ':'; '+': stop at the first
    // operand when operands are refused anyway, else take options after them.
    std::string shortOptions = operands != nullptr ? ":" : "+:";
    for (size_t i = 0; i < table.size(); ++i) {
        int id = kFirstId + static_cast<int>(i);
        options.push_back({table[i].name, kHasArg[static_cast<int>(table[i].value)], nullptr, id});
        if (table[i].shortName != 0) {
            shortOptions += table[i].shortName;
            shortOptions += kShortSuffix[static_cast<int>(table[i].value)];
        }
    }
    options.push_back({nullptr, 0, nullptr, 0});

    optind = 0;  // start afresh (glibc: also re-reads the option string's flags)
    opterr = 0;  // the messages are made here
    for (;;) {
        int id = getopt_long(argc, argv, shortOptions.c_str(), options.data(), nullptr);
        if (id == -1) break;
        const std::string written = Written(argv[optind - 1]);
        if (id == ':') {
            error = written + " needs a value";
            return false;
        }
        if (id == '?') {
            error = optopt != 0 && optopt >= kFirstId ? written + " takes no value" : "unknown option " + written;
            return false;
        }
        const LongOption* entry = nullptr;
        if (id >= kFirstId) {
            entry = &table[static_cast<size_t>(id - kFirstId)];
        } else {
            for (const LongOption& candidate : table)
                if (candidate.shortName == id) entry = &candidate;
        }
        if (entry == nullptr) {
            error = "unknown option " + written;
            return false;
        }
        if (!entry->take(optarg != nullptr ? optarg : "", error)) return false;
    }
    for (int i = optind; i < argc; ++i) {
        if (operands == nullptr) {
            error = "unexpected argument '" + Written(argv[i]) + "'";
            return false;
        }
        operands->push_back(argv[i]);
    }
    return true;
}
