#include "map/Level.h"

#include <cmath>

#include "cdb/Lz4Reader.h"
#include "cdb/Parser.h"
#include "ent/Entity.h"
#include "h2d/Layers.h"
#include "rt/Reflect.h"

namespace map {

QV_REFLECT(map::Level, "map.Level") {
    b.field("width", &Level::width);
    b.field("height", &Level::height);
    b.field("cellSize", &Level::cellSize);
    b.method("hasFlag", &Level::hasFlag);
}

void Level::construct(rt::Value e, rt::Value d) {
    entry = std::move(e);
    data = std::move(d);
    cellSize = 16;
    root2d = rt::create<h2d::Layers>();
    width = cdb::member(data, "width").toInt();
    height = cdb::member(data, "height").toInt();
}

rt::String Level::id() const { return cdb::member(entry, "id").asString(); }

void Level::init() {
    triggers.clear();
    if (auto list = cdb::member(data, "triggers").as<rt::Array>())
        for (auto& t : list->items) {
            Trigger tr;
            tr.x = cdb::member(t, "x").toInt();
            tr.y = cdb::member(t, "y").toInt();
            tr.width = cdb::member(t, "width").toInt();
            tr.height = cdb::member(t, "height").toInt();
            if (auto a = cdb::member(t, "action").as<rt::Array>()) tr.action = ActionBuilder::build(a);
            triggers.push_back(tr);
        }
    walls.assign(size_t(std::max(0, width * height)), 0);
    rt::Value col = cdb::member(data, "collide");
    if (col.isString()) {
        auto bytes = cdb::Lz4Reader::decodeString(col.asString());
        for (size_t i = 0; i < walls.size() && i < bytes->data.size(); i++) walls[i] = bytes->data[i] ? 1 : 0;
    }
    collideTag = rt::create<rt::Array>();
}

std::optional<StartPoint> Level::getStartPoint(const rt::String& anchor) {
    if (anchor.isNull()) return std::nullopt;
    for (auto& t : triggers) {
        if (!t.action || t.action->index != int(Action::Anchor)) continue;
        if (!t.action->params[0].isString() || t.action->params[0].asString() != anchor) continue;
        StartPoint p{double(t.x), double(t.y), std::nullopt};
        if (!t.action->params[1].isNull()) p.d = rt::fromValue<Direction>(t.action->params[1]);
        return p;
    }
    return std::nullopt;
}

void Level::dispose() { disposed = true; }

bool Level::hasFlag(int bit) const { return (cdb::member(data, "flags").toInt() >> bit) & 1; }
void Level::setFlag(int bit) { cdb::setMember(data, "flags", rt::Value(cdb::member(data, "flags").toInt() | (1 << bit))); }
void Level::unsetFlag(int bit) {
    cdb::setMember(data, "flags", rt::Value(cdb::member(data, "flags").toInt() & ~(1 << bit)));
}

bool Level::isSolid(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return true;
    return walls[size_t(y * width + x)] != 0;
}

bool Level::recal(ent::Entity& e, double dx, double dy) {
    double x = e.sprite->x + dx, y = e.sprite->y + dy;
    // Cells the box covers; a box edge exactly on a cell border does not enter the next cell.
    int x0 = int(std::floor(x + e.colMinX)), x1 = int(std::ceil(x + e.colMaxX)) - 1;
    int y0 = int(std::floor(y + e.colMinY)), y1 = int(std::ceil(y + e.colMaxY)) - 1;
    for (int cy = y0; cy <= y1; cy++)
        for (int cx = x0; cx <= x1; cx++)
            if (isSolid(cx, cy)) return true;
    e.sprite->x = x;
    e.sprite->y = y;
    return false;
}

}  // namespace map
