// The game service: sign-in of the local player, achievement reports and the achievements screen.
// Answers of the service that come later reach the game on the main thread, through the queue of
// delayed calls.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "rt/Bytes.h"
#include "rt/Class.h"

namespace mobile {

class Social : public rt::Object {
    QV_CLASS(Social, rt::Object)
public:
    static bool _initialized;
    static bool _initializing;
    static bool isSignedIn;
    static bool isSigningIn;
    // Called with the new sign-in state when it changes; the title screen installs its own.
    static rt::Callback<void(bool)> onAuthenticatedChange;

    static bool init(rt::Callback<void(bool, bool)> completion);
    static void authenticate();
    static void addConnectionStatusListener(rt::Callback<void(bool, rt::Ref<rt::Bytes>)> listener);
    static void showAchievements();
    static void reportAchievement(const rt::String& id, int32_t percent);

    // Back to the state at program start (tests).
    static void reset();
};

// The service's side: the listener registry and the achievements the player holds.
class GameCenterManager {
public:
    static GameCenterManager& shared();

    bool viewController = false;
    std::function<void(bool, const std::string&)> onConnectionStatusChange;
    std::map<std::string, double> earnedAchievements;
    std::vector<rt::Callback<void(bool, rt::Ref<rt::Bytes>)>> listeners;

    void initGCMngWithVc(bool vc) { viewController = vc; }
    void setConnectionStatusListener(std::function<void(bool, const std::string&)> l) {
        onConnectionStatusChange = std::move(l);
    }
    void authenticate();
    void loadAllAchievements(std::function<void()> completion = nullptr);
    bool isUnlockedAchievement(const std::string& id);
    void reportAchievement(const std::string& id, int32_t percent);
    void showAchievements();
    // Calls every registered listener with (signed in, message as zero-terminated UTF-8 bytes).
    void broadcast(bool signedIn, const std::string& message);

    void reset();
};

}  // namespace mobile
