// Stand-in for the top-down 2D level (also the world maps and brawler levels of the 2D eras) until
// it lands: over the level base, it reads its size, flags and a collision layer (one byte a cell,
// non-zero Full) from its variant row, and gives start points from its anchors.
#pragma once

#include "cdb/Lz4Reader.h"
#include "cdb/Parser.h"
#include "map/Level.h"

namespace map {

class ZLevel2d : public Level {
public:
    rt::Value data;  // the variant row of the time period

    void construct(rt::Value e, rt::Value d) {
        Level::construct(std::move(e), cdb::member(d, "triggers").as<rt::Array>());
        data = std::move(d);
        root2d = rt::create<h2d::Layers>();
        width = cdb::member(data, "width").toInt();
        height = cdb::member(data, "height").toInt();
    }
    void init() override {
        int32_t n = width > 0 && height > 0 ? width * height : 0;
        collideTag = rt::create<CollideTags>(n, CollideKind::No);
        extraCollide = rt::create<CollideTags>(n, CollideKind::No);
        rt::Value col = cdb::member(data, "collide");
        if (!col.isString()) return;
        auto bytes = cdb::Lz4Reader::decodeString(col.asString());
        for (size_t i = 0; i < size_t(n) && i < bytes->data.size(); i++)
            if (bytes->data[i]) collideTag->cells[i] = CollideKind::Full;
    }
    std::optional<StartPoint> getStartPoint(const rt::String& anchor) override {
        if (anchor.isNull()) return std::nullopt;
        for (auto& t : triggers) {
            if (!t->is(Action::Anchor) || !t->param(0).isString() || t->param(0).asString() != anchor) continue;
            StartPoint p{double(t->x), double(t->y), std::nullopt};
            if (!t->param(1).isNull()) p.d = rt::fromValue<Direction>(t->param(1));
            return p;
        }
        return std::nullopt;
    }
    // Bits 0 to 9 of the variant row's flags.
    bool hasFlag(int32_t bit) const override { return (cdb::member(data, "flags").toInt() >> bit) & 1; }
    void setFlag(int32_t bit) override {
        cdb::setMember(data, "flags", rt::Value(cdb::member(data, "flags").toInt() | (1 << bit)));
    }
    void unsetFlag(int32_t bit) override {
        cdb::setMember(data, "flags", rt::Value(cdb::member(data, "flags").toInt() & ~(1 << bit)));
    }
};

}  // namespace map
