// The world map of the present (`map.PWorldMap`): the 2D world map with groups of clouds drifting
// diagonally over it (`map.Cloud`, plain bitmaps above the hero's layer), a flock of birds
// (`map.Bird`) and, at one stage of the story, smoke rising from the big crater (`map.CPart`
// particles that take the crater's own pixels). The floating rocks of its monster rows show only
// at that stage too.
#pragma once

#include <vector>

#include "h2d/Bitmap.h"
#include "h2d/SpriteBatch.h"
#include "map/Bird.h"
#include "map/ZLevel2d.h"

namespace h2d {
class Layers;
}

namespace map {

class Cloud : public rt::Object {
    QV_CLASS(Cloud, rt::Object)
public:
    double speed = 0;  // pixels per sixtieth of a second
    double ang = 0;    // direction in radians
    rt::Ref<h2d::Bitmap> bmp;

    // A random frame of the clouds' picture, added to parent above the hero's layer.
    void construct(const rt::Ref<h2d::Layers>& parent, double x, double y, double speed, double ang);
    double get_x() const { return bmp->x; }
    double get_y() const { return bmp->y; }
    void set_x(double v) { bmp->set_x(v); }
    void set_y(double v) { bmp->set_y(v); }
    void remove();
    void update(double dt);
};

class CPart : public rt::Object {
    QV_CLASS(CPart, rt::Object)
public:
    rt::Ref<h2d::BatchElement> p;
    double sp = 0, spMax = 0;  // rising speed now and at most, pixels per sixtieth of a second
    double lifeTime = 0;       // sixtieths of a second before it fades

    void construct(const rt::Ref<h2d::BatchElement>& p, double spMax, double lifeTime);
    double get_alpha() const { return p->a; }
    void set_alpha(double a) { p->a = a; }
    // Takes the element out of its batch; a second call does nothing.
    void remove();
};

class PWorldMap : public ZLevel2d {
    QV_CLASS(PWorldMap, ZLevel2d)
public:
    static constexpr int GROUPS = 15, BIRDS = 25;
    // The crater's centre, in cells, and the smoke puff's radius.
    static constexpr double CRATER_X = 40.5, CRATER_Y = 46.5, PUFF_RADIUS = 10;

    std::vector<std::vector<rt::Ref<Cloud>>> clouds;
    double cloudsRot = 0.5;
    std::vector<rt::Ref<Bird>> birds;
    std::vector<rt::Ref<CPart>> parts;
    rt::Ref<h2d::SpriteBatch> S;
    rt::Ref<h2d::Tile> craterTile;

    void construct(rt::Value entry, rt::Value data);
    void init() override;
    void update(double dt) override;
    void addEntities() override;
    void dispose() override;
    std::vector<rt::Ref<Cloud>> addCloudGroup();
    rt::Ref<Bird> addBird();
    void craterUpdate(double dt);
    // Whether the story is at the stage of the crater's smoke and the floating rocks: `FAct2`
    // without `FAct3`.
    static bool craterStage();
    // Whether a group still has a cloud left of and above the map's far edges (in pixels).
    static bool groupOnMap(const std::vector<rt::Ref<Cloud>>& group, double w, double h);

protected:
    bool makesMonster(const rt::Value& row) override;

private:
    void puff(int m);
};

}  // namespace map
