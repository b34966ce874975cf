// Facts of the device's screen that layouts need.
#pragma once

class DeviceInfo {
public:
    // The screen's longer side over its shorter side (at least 1), the same in both orientations.
    static double getDeviceRatio();
    // In the landscape-left orientation the notch is on the left.
    static bool isNotchOnLeft();
};
