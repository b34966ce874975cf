// The rhythm duel: decoding a chart of 40 groups of 64 rows (target: under 2 ms), and a duel frame
// with 30 notes falling, judgement pop-ups and the stage (target: under 0.3 ms).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_game.h"
#include "ent/Entity.h"
#include "game/Game.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/Text.h"
#include "hxd/BitmapData.h"
#include "hxd/Timer.h"
#include "hxd/res/Sound.h"
#include "hxd/snd/Channel.h"
#include "logic/DDR.h"

namespace ddr_bench {
namespace {

const char* kDatabase = R"({"sheets":[
 {"name":"collide","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"No"},{"id":"Full"}]},{"name":"stats","columns":[],"lines":[]},
 {"name":"monster","columns":[{"name":"id","typeStr":"0"}],"lines":[]},
 {"name":"npc","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"Deza","name":"Deza"},{"id":"Vadid","name":"Vadid"},
   {"id":"Rariza","name":"Rariza"},{"id":"Gmagus","name":"Gmagus"}]},
 {"name":"active","columns":[],"lines":[]},{"name":"item","columns":[],"lines":[]},
 {"name":"enigma","columns":[],"lines":[]},{"name":"card","columns":[],"lines":[]},
 {"name":"deck","columns":[],"lines":[]},
 {"name":"levelEntry","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"Hall","names":"Hall","kind":0,"music":null,"groupWith":null}]},
 {"name":"levelData","columns":[],"lines":[{"layers":[],"level":"Hall","time":0,"width":24,"height":18,"flags":0,
   "backgroundColor":0,"collide":"","triggers":[
     {"x":10,"y":5,"width":1,"height":1,"action":[0,"startMusicBall",null]},
     {"x":10,"y":12,"width":1,"height":1,"action":[0,"endMusicBall",null]}],
   "npcs":[{"kind":"Deza","x":10,"y":14},{"kind":"Vadid","x":11,"y":14},{"kind":"Rariza","x":13,"y":14},{"kind":"Gmagus","x":12,"y":3}]}]}],"customTypes":[]})";

void BM_DecodeChart40x64(benchmark::State& st) {
    // Every colour, a note in most rows, speed marks every 32 rows.
    auto bmp = rt::create<hxd::BitmapData>(40 * 5 - 1, 64);
    const int32_t colours[] = {int32_t(0xFFFFFF00u), int32_t(0xFFFF0000u), int32_t(0xFFFFFF00u), int32_t(0xFFFFFF00u)};
    for (int g = 0; g < 40; g++)
        for (int y = 0; y < 64; y++) {
            bmp->setPixel(g * 5 + (y + g) % 4, y, colours[y % 4]);
            if (y % 32 == 0) bmp->setPixel(g * 5 + (y + g + 2) % 4, y, (g % 2) ? int32_t(0xFF00FFFFu) : int32_t(0xFFFF00FFu));
        }
    auto d = rt::createEmpty<logic::DDR>();
    d->setBPM(160);
    d->nbIntroBeats = 15;
    d->musicOffset = 0.1;
    for (auto _ : st) {
        d->initPartition(*bmp);
        benchmark::DoNotOptimize(d->partition.data());
    }
    st.counters["notes"] = double(d->partition.size());
}
BENCHMARK(BM_DecodeChart40x64)->Unit(benchmark::kMicrosecond);

void BM_DuelFrame30Notes(benchmark::State& st) {
    Game& g = bench_game::game("ddr_bench", kDatabase, "Hall", 0, 12.5, 15.5);
    bench_game::setClock();
    logic::DDR::songClock = [](const logic::DDR&) { return 1.0; };
    if (!g.DDR) g.switchDDR(true, 0);
    logic::DDR& d = *g.DDR;
    // 30 notes that never reach their windows (a long approach), spawned one a frame; made once
    // (the benchmark function runs several times).
    if (d.partition.size() != 31) {
        d.partition.clear();
        d.nbObjects = 0;
        for (int i = 0; i < 30; i++) d.partition.push_back({0, i % 4, 1e7});
        d.partition.push_back({1e9, 0, 1});
        for (int i = 0; i < 40; i++) g.event->update(1);
    }
    int n = 0;
    bench_game::FrameCost cost;  // the frame as drawn: draw calls and processor time
    for (auto _ : st) {
        cost.start();
        if (++n % 2 == 0) d.perfectHit(n % 4, 180, 180);  // about eight pop-ups fading at once
        g.event->update(1);
        st.PauseTiming();
        cost.drawn(g);
        st.ResumeTiming();
    }
    cost.report(st);
    st.counters["notes"] = double(d.musicBalls.size());
    st.counters["life"] = double(d.heroLife());
    st.counters["spawned"] = double(d.nbObjects);
    logic::DDR::songClock = nullptr;
}
BENCHMARK(BM_DuelFrame30Notes)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ddr_bench
