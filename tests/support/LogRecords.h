#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "logging/LogReader.h"

// Everything a reader reports for a log, gathered for checks.
struct ReadBack : CLogRecordSink {
    std::vector<std::string> lines;
    std::vector<uint64_t> recordOffsets;
    std::vector<uint64_t> damageOffsets;

    void OnRecord(uint64_t offset, std::string_view line) override {
        recordOffsets.push_back(offset);
        lines.emplace_back(line);
    }
    void OnDamage(uint64_t offset, std::string_view) override { damageOffsets.push_back(offset); }
};

// Reads a whole encrypted log held in bytes, with a fresh key schedule.
ReadBack ReadLogBytes(const std::string& bytes, const std::string& key = "MOLV_PYX");
