/*
 * Blurs a texture by drawing it back and forth between itself and a second target, one direction
 * at a time. The setters drop the cached weights, and apply builds them again through calcValues
 * when they are missing or were made for another pass count. The shader object is kept between
 * calls, so apply sets the texture, weights and texel step anew before it draws.
 */
#include "h3d/pass/Blur.h"

#include <cmath>

#include "h3d/Camera.h"
#include "h3d/Engine.h"
#include "h3d/mat/Texture.h"
#include "h3d/pass/Copy.h"
#include "rt/Reflect.h"

namespace h3d::pass {

void Blur::construct(int quality_, int passes_, double sigma_, double gain_) {
    Super::construct(rt::create<shader::Blur>());
    quality = quality_;
    passes = passes_;
    sigma = sigma_;
    gain = gain_;
    values = nullptr;
}

shader::Blur& Blur::blurShader() const { return static_cast<shader::Blur&>(*shader); }

int Blur::set_quality(int q) {
    values = nullptr;
    return quality = q;
}

double Blur::set_sigma(double s) {
    values = nullptr;
    return sigma = s;
}

double Blur::set_gain(double g) {
    values = nullptr;
    return gain = g;
}

double Blur::gauss(int x, double s) {
    if (s <= 0) return x == 0 ? 1 : 0;
    return std::pow(2.718281828459, -double(x) * x / (2 * s * s)) / std::sqrt(s * s * 2 * M_PI);
}

void Blur::calcValues() {
    std::vector<rt::Value> v;
    double total = 0;
    for (int i = 0; i <= quality; i++) {
        double g = gauss(i, sigma);
        v.push_back(rt::Value(g));
        // Only one side of the symmetric kernel is stored, so each weight but the centre counts
        // twice. With quality 1, sigma 1, gain 1 and one pass, total is 0.399 + 2 * 0.242 = 0.883,
        // and the weights become 0.452 and 0.274.
        total += i == 0 ? g : 2 * g;
    }
    // With gain 4 and two passes, total is halved, so the weights sum to 2.
    if (passes >= 1) total /= std::pow(gain, 1.0 / passes);
    for (auto& x : v) x = rt::Value(x.toFloat() / total);
    values = rt::Array::of(std::move(v));
    valuesPasses_ = passes;
}

void Blur::apply(rt::Ref<mat::Texture> src, rt::Ref<mat::Texture> tmp, rt::Ref<mat::Texture> output, bool isDepth) {
    shader::Blur& s = blurShader();
    // This return comes before the copy, so a skipped blur leaves output as it was.
    if ((quality <= 0 || passes <= 0 || sigma <= 0) && !s.fixedColor) return;
    rt::Ref<mat::Texture> work = src;
    if (output) {
        Copy::run(src, output);
        work = output;
    }
    bool ownTmp = !tmp;
    if (ownTmp) tmp = rt::create<mat::Texture>(src->width, src->height, std::initializer_list<mat::TextureFlags>{mat::TextureFlags::Target});
    // A kernel computed for another number of passes has the wrong share of the gain.
    if (!values || valuesPasses_ != passes) calcValues();
    s.set_Quality(quality + 1);
    s.values = values;
    s.set_isDepth(isDepth);
    if (depthBlur) s.cameraInverseViewProj = depthBlur->getInverseViewProj();
    rt::Ref<mat::DepthBuffer> workDepth = work->depthBuffer, tmpDepth = tmp->depthBuffer;
    // The passes draw without the textures' depth buffers; the two references above keep them
    // until they are put back after the loop.
    work->depthBuffer = nullptr;
    tmp->depthBuffer = nullptr;
    for (int i = 0; i < passes; i++) {
        s.texture = work;
        s.pixel->set(1.0 / src->width, 0, 0, 0);
        engine->pushTarget(tmp);
        render();
        engine->popTarget();
        // The second half reads tmp and writes back to work, so the result of every pass ends in
        // work, ready for the next.
        s.texture = tmp;
        s.pixel->set(0, 1.0 / tmp->height, 0, 0);
        engine->pushTarget(work);
        render();
        engine->popTarget();
    }
    s.texture = nullptr;
    work->depthBuffer = workDepth;
    tmp->depthBuffer = tmpDepth;
    if (ownTmp) tmp->dispose();
}

}  // namespace h3d::pass

QV_REFLECT(h3d::pass::Blur, "h3d.pass.Blur") {
    b.constructor<int, int, double, double>();
    b.field("quality", &h3d::pass::Blur::quality);
    b.field("sigma", &h3d::pass::Blur::sigma);
    b.field("passes", &h3d::pass::Blur::passes);
    b.field("gain", &h3d::pass::Blur::gain);
    b.field("depthBlur", &h3d::pass::Blur::depthBlur);
    b.field("values", &h3d::pass::Blur::values);
    b.method("set_quality", &h3d::pass::Blur::set_quality);
    b.method("set_sigma", &h3d::pass::Blur::set_sigma);
    b.method("set_gain", &h3d::pass::Blur::set_gain);
    b.staticMethod("gauss", &h3d::pass::Blur::gauss);
    b.method("calcValues", &h3d::pass::Blur::calcValues);
    b.method("apply", &h3d::pass::Blur::apply);
}
