// Version, build and device facts: the model name of the machine identifier and the three model
// lists (old models, powerful models, models with a notch), the screen size and orientation.
#pragma once

#include <string>
#include <vector>

#include "rt/Class.h"

namespace mobile {

class Utils : public rt::Object {
    QV_CLASS(Utils, rt::Object)
public:
    static bool isRelease() { return true; }
    static rt::String getBuildNumber();
    static rt::String getVersion();
    static bool isDevicePowerful();
    static bool hasHaptic() { return false; }
    // No vibration on this platform: the lists are taken and nothing happens.
    static void startVibration(const std::vector<int32_t>& durations, const std::vector<int32_t>& amplitudes,
                               int32_t repeat) {}
    static void stopVibration() {}
    static bool hasNotch();
    static bool isLandscapeLeft();
};

// The natives behind the device facts, also asked by the start-up layer.
std::string deviceModelName();
bool allowsHighDpi();
bool isPowerfulDevice();
bool hasNotchDevice();
int32_t screenWidthPixels();
int32_t screenHeightPixels();

}  // namespace mobile
