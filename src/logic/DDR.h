// The rhythm duel (`logic.DDR`): while a song plays, notes read from a chart picture fall in four
// lanes towards the hero and his three allies, who strike them as they arrive; a life gauge decides
// the defeat and a song without a miss earns the full-combo banner. Its parts: the falling notes
// (`logic.MusicBall`), the combo counter (`logic.Combo`), the gauge's dial (`logic.Rockometer`)
// and the stage dressed around the level's anchor "startMusicBall".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "h2d/Anim.h"
#include "rt/ClassDecl.h"
#include "rt/Enum.h"
#include "rt/Function.h"

class Game;
namespace ent {
class Entity;
}
namespace h2d {
class Bitmap;
class Text;
class Tile;
}  // namespace h2d
namespace hxd {
class BitmapData;
namespace res {
class Sound;
}
namespace snd {
class Channel;
}
}  // namespace hxd

namespace logic {

enum class Pattern { GUITAR_HERO, GUITAR_HERO_HARD, DD2, DD2_HARD, HAUNTED_FOREST, HAUNTED_FOREST_HARD };
enum class Timing { APPROACHING, MISS, GOOD, PERFECT };

// One note of a chart: spawned at `w` seconds of music, in lane `c`, `ar` seconds before its hit.
struct NoteEntry {
    double w = 0;
    int32_t c = 0;
    double ar = 0;
};

struct PatternInfo {
    double bpm = 0;
    double nbIntroBeats = 0;
    const char* chart = nullptr;
    const char* song = nullptr;
};

class DDR;

class MusicBall : public h2d::Anim {
    QV_CLASS(MusicBall, h2d::Anim)
public:
    static const int32_t colors[4];

    Game* game = nullptr;
    int32_t col = 0;
    rt::Ref<DDR> ddr;  // dropped when the ball leaves the duel's list
    bool isBack = false;
    struct Point {
        double x = 0, y = 0;
    };
    Point start, end;  // the anchors, in tiles
    double startY = 0, endY = 0;
    Point textPos;
    rt::Ref<ent::Entity> owner;
    double approachTime = 0, startTime = 0, approachSpeed = 0;
    Timing timing = Timing::APPROACHING;
    bool dead = false;  // left the duel (missed, or ended at the barrier or the magus)

    void construct(const rt::Ref<DDR>& ddr, int32_t lane, double startTime, double approachTime);
    double colToX(int32_t lane) const { return (start.x + lane) * 16; }
    // A note's top where it appears (below the start anchor's row) and where it is struck, half
    // way to its end below the end anchor's row, in the level's pixels.
    static double topOf(double startRow) { return startRow * 16 - 16; }
    static double strikeOf(double startRow, double endRow) { return (topOf(startRow) + endRow * 16 + 46) / 2; }
    void update(double dt);
    bool hit();
    void repulse();
    void repulseToMagus();
    void miss();
    void hurt();
    void dispose();

};

class Combo : public rt::Object {
public:
    int32_t count = 0;
    rt::Ref<h2d::Text> text;
    Game* game = nullptr;

    static rt::Ref<h2d::Text> getText(int32_t count);
    void construct();
    void increase();
    void reset();
    void updateText();
    void glow();
    void dispose();
};

class Rockometer : public rt::Object {
public:
    rt::Ref<h2d::Bitmap> background, sting;
    Game* game = nullptr;
    DDR* ddr = nullptr;  // the duel that owns the dial

    void construct(DDR* ddr);
    void update(double dt);
    void dispose();
};

class DDR : public rt::Object {
public:
    Game* game = nullptr;
    rt::Callback<void()> onEnd;
    rt::Ref<ent::Entity> vadid, hero, deza, rariza, magus;
    bool isFinish = false;
    std::vector<rt::Ref<MusicBall>> musicBalls;
    Pattern pattern = Pattern::GUITAR_HERO;
    std::vector<NoteEntry> partition;
    double bpm = 0, beatDuration = 0, nbIntroBeats = 0, musicOffset = 0;
    double perfectTiming = 0, goodTiming = 0;
    double hp = 0, hpVel = 0;
    double missedHitHpDrain = 0, goodHitHpVel = 0, perfectHitHpVel = 0;
    bool hitFirstNote = false;
    int32_t nbObjects = 0, nbHits = 0;
    double currentTime = 0;
    rt::Ref<hxd::res::Sound> music;
    rt::Ref<hxd::snd::Channel> chan;
    bool inTransition = false;
    rt::Ref<h2d::Bitmap> barrier;
    bool noBarrier = false;
    std::vector<rt::Ref<h2d::Anim>> amplis, fires;
    std::vector<rt::Ref<h2d::Bitmap>> lanes;  // the lanes, their strike line and rings
    std::vector<rt::Ref<ent::Entity>> standIns;  // the players the level left out, for the duel
    rt::Ref<Rockometer> rockometer;
    rt::Ref<Combo> combo;
    bool isGuard = false;
    double songStartedAt = 0;  // the sound clock when the song started

    // Automatic play (a developer switch): every ball strikes itself at its hit time.
    static inline bool autoMode = false;
    // The duel's clock: the song channel's position unless replaced. On the null audio device the
    // channel follows real time; `followSoundClock` makes the song follow the sound system's clock
    // (the frame clock, or a test's), so that runs repeat.
    static inline std::function<double(const DDR&)> songClock;
    static void followSoundClock();

    // Index 0..3: the 160-bpm pattern, the 125-bpm one, their hard charts.
    static std::optional<Pattern> patternOf(int32_t index);
    static const PatternInfo& info(Pattern p);

    void construct(int32_t index);
    void loadPattern(Pattern p);
    void setBPM(double tempo);
    // Decodes a chart picture into `partition` with the tempo fields already set.
    void initPartition(const hxd::BitmapData& bmp);
    // The gauge rates of a difficulty (absent counts as 0, unknown values give no rates).
    void setRates(std::optional<int32_t> gameMode);
    int32_t heroLife() const;

    void update(double dt);
    void dispose();

    void dezaHit();
    void vadidHit();
    void heroHit();
    void rarizaHit();
    void hitCol(int32_t lane);
    void missedHit(double x, double y);
    void goodHit(int32_t lane, double x, double y);
    void perfectHit(int32_t lane, double x, double y);

    // A character's "stand" after its strike or its hurt, left out while it plays its death: the
    // lost duel's hero falls, and the end of that fall opens the game over.
    static void standAgain(ent::Entity* who);

    void addSceneObjects();
    // Every player under his lane on the end anchor's row, the missing ones stood in for.
    void placePlayers();
    void removeBarrier();
    void closeStage();
    void fullCombo();

private:
    bool watchEnd();
    void strike(const rt::Ref<ent::Entity>& who);
    rt::Callback<void(double)> updateCb_;
    bool disposed_ = false;
};

}  // namespace logic

QV_ENUM(logic::Pattern)
QV_ENUM(logic::Timing)
