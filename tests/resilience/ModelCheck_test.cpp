// The model-based check: random sessions of one engine against the simulator, from a printed
// seed (KESTRIX_MODEL_SEED replays one), with the engine's picture of the account compared to
// the broker's at every quiet point. The parts: model/ModelSteps.h draws the steps,
// model/ModelSession.h carries them out, model/ModelTruth.h and model/ModelEngineView.h read the
// two pictures and model/ModelCompare.h says what must hold between them.
// Short under make test, with a fixed seed per mode; 10,000 steps in each mode under make soak
// (KESTRIX_SOAK=1), from a new seed each run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>

#include "platform/Clock.h"
#include "tests/resilience/model/ModelSession.h"
#include "tests/support/SoakSize.h"

namespace {

using kxmodel::ModelSession;
using kxmodel::StepKind;

struct ModeCase {
    const char* name;
    bool cipher;
    int shortSteps;
    uint64_t shortSeed;  // the short run's sessions; the long run draws its own
};

const ModeCase kModes[] = {
    {"Plain", false, 200, 759981623},
    {"Cipher", true, 50, 1236096719},
};

void PrintTo(const ModeCase& mode, std::ostream* out) { *out << mode.name; }

class ModelCheck : public ::testing::TestWithParam<ModeCase> {};

INSTANTIATE_TEST_SUITE_P(Modes, ModelCheck, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ModelCheck, EngineAgreesWithTheBrokerAtEveryQuietPoint) {
    const ModeCase& mode = GetParam();
    const uint64_t seed = kxmodel::ModelSeed(mode.shortSeed, kxtest::SoakLong());
    const int steps = kxtest::SoakSize(mode.shortSteps, 10000);
    std::printf("model check %s: seed %llu (KESTRIX_MODEL_SEED=%llu replays it), %d steps\n", mode.name,
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed), steps);
    std::fflush(stdout);  // the seed is out even if the run never ends
    RecordProperty("seed", std::to_string(seed));
    ModelSession session(mode.cipher, seed);
    ASSERT_EQ(session.Open(), "");
    std::map<std::string, std::pair<int, uint32_t>> drawn;  // steps and milliseconds by kind
    const uint32_t start = KxTickCount();
    for (int step = 0; step < steps; ++step) {
        const StepKind kind = session.Draw().Next();
        const char* name = kxmodel::WeightOf(kind).name;
        const uint32_t stepStart = KxTickCount();
        const std::string trace = "seed " + std::to_string(seed) + " step " + std::to_string(step) + " (" + name + ")";
        if (std::getenv("KESTRIX_MODEL_TRACE") != nullptr) std::fprintf(stderr, "%s\n", trace.c_str());
        const std::string why = session.Run(kind);
        ASSERT_EQ(why, "") << trace << ": no quiet point";
        const std::vector<std::string> faults = session.Check();
        std::string text;
        for (const std::string& fault : faults) text += "\n  " + fault;
        ASSERT_TRUE(faults.empty()) << trace << ":" << text;
        ++drawn[name].first;
        drawn[name].second += KxTickCount() - stepStart;
    }
    std::string counts;
    for (const auto& [name, seen] : drawn)
        counts += " " + name + " " + std::to_string(seen.first) + " (" + std::to_string(seen.second) + " ms);";
    std::printf("model check %s: %d steps in %u ms, %zu reconciliations;%s\n", mode.name, steps,
                KxTickCount() - start, session.Reconciliations(), counts.c_str());
}

}  // namespace
