// Saving and loading a full progress record: its text form, reading it back, and the slot file
// round trip (write when changed, then read).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "game/State.h"
#include "hxd/Save.h"

namespace save_bench {

using rt::Ref;
using rt::String;
using rt::Value;

namespace {

// A late-game record: a hundred levels visited, a full inventory, every achievement.
Ref<State> bigState() {
    Ref<State> s = rt::create<State>();
    s->saveIndex = 1;
    s->currentLevel = "WorldMap";
    s->playTime = 123456.789;
    for (int i = 0; i < 60; i++) s->inventory.push_back({String("Item" + std::to_string(i)), i});
    for (int i = 0; i < 8; i++) s->equip.push_back(String("Equip" + std::to_string(i)));
    for (const char* c : {"Deza", "Vadid", "Rariza"}) s->addTeam(c);
    for (int i = 0; i < 100; i++) {
        // The records are filled through the reference that getLevel hands back, one per distinct
        // name, Level0 to Level99, each with six flags and ten actives.
        auto r = s->getLevel(String("Level" + std::to_string(i)));
        for (int f = 0; f < 6; f++) r->flags->set(String("flag" + std::to_string(f)), true);
        for (int a = 0; a < 10; a++) r->actives->set(a, true);
        // Values differ from level to level, so the text is not one record repeated: level 5 gets
        // 5, 15 and 35.
        r->check = {i, i * 3, i * 7};
        s->doneRtc->set(String("Level" + std::to_string(i) + "_intro"), true);
        s->times.push_back({30.5, 2.25, 600.125, String("Level" + std::to_string(i)), i % 4});
    }
    for (int i = 0; i < 38; i++) s->ach.push_back({i, String("ach" + std::to_string(i)), i % 2 == 0});
    for (int i = 0; i < 50; i++) s->cards.push_back(String("card" + std::to_string(i)));
    // Must stay last: the text is taken from the state as filled above, and it is complete before
    // the assignment, so it cannot contain itself.
    s->prevSave = hxd::Save::serialize(Value(s));
    return s;
}

}  // namespace

static void StateSerialize(benchmark::State& st) {
    Ref<State> s = bigState();
    size_t bytes = 0;
    for (auto _ : st) {
        String t = hxd::Save::serialize(Value(s));
        // Overwritten on each pass, not summed. The state does not change inside the loop, so the
        // last length times the iteration count gives the total below.
        bytes = size_t(t.length());
        benchmark::DoNotOptimize(t);
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(bytes));
    st.counters["chars"] = double(bytes);
}
BENCHMARK(StateSerialize);

static void StateUnserialize(benchmark::State& st) {
    // Built once ahead of the loop, so neither filling the state nor writing its text counts in
    // the reading time.
    String text = hxd::Save::serialize(Value(bigState()));
    for (auto _ : st) benchmark::DoNotOptimize(hxd::Save::unserialize(text, State::READ_ALLOWED));
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(text.length()));
}
BENCHMARK(StateUnserialize);

static void StateSlotFileRoundTrip(benchmark::State& st) {
    std::string dir = std::filesystem::temp_directory_path().string() + "/qv_save_bench";
    // The folder is made before the loop, as the slot file is written inside it.
    hxd::Save::makeFolders(dir);
    String name(dir + "/slot");
    Ref<State> s = bigState();
    for (auto _ : st) {
        s->playTime += 1;  // a changed state, so the file is written each time
        hxd::Save::save(Value(s), name);
        benchmark::DoNotOptimize(hxd::Save::load(Value(), name, false, State::READ_ALLOWED));
    }
    // Runs after the loop has ended, so the clean-up is not timed.
    std::filesystem::remove_all(dir);
}
BENCHMARK(StateSlotFileRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace save_bench
