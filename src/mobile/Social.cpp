/*
 * Signs the player in to the game service and tracks achievements. Social holds the state the game
 * sees; GameCenterManager talks to the backend and owns the listeners and earned percentages. A
 * sign-in runs from authenticate through a posted step to broadcast and its listeners, of which
 * the built-in one updates isSignedIn and calls onAuthenticatedChange. Call init before
 * authenticate, since it connects the manager to broadcast and adds that listener.
 */
#include "mobile/Social.h"

#include <typeinfo>

#include "mobile/Backend.h"
#include "rt/Reflect.h"
#include "rt/StaticInit.h"

namespace mobile {

bool Social::_initialized = false;
bool Social::_initializing = false;
bool Social::isSignedIn = false;
bool Social::isSigningIn = false;
rt::Callback<void(bool)> Social::onAuthenticatedChange;

QV_REFLECT(mobile::Social, "mobile.Social") {
    b.staticField("_initialized", &Social::_initialized);
    b.staticField("_initializing", &Social::_initializing);
    b.staticField("isSignedIn", &Social::isSignedIn);
    b.staticField("isSigningIn", &Social::isSigningIn);
    b.staticField("onAuthenticatedChange", &Social::onAuthenticatedChange);
}

QV_STATIC_INIT("mobile.Social") { Social::reset(); }

namespace {
// The listener the game registers itself: follows the sign-in state and tells the game of changes.
void builtInListener(bool signedIn, rt::Ref<rt::Bytes>) {
    // Cleared before the comparison, so that a failed attempt by a player who was signed out also
    // ends the signing-in state.
    Social::isSigningIn = false;
    if (Social::isSignedIn == signedIn) return;
    Social::isSignedIn = signedIn;
    Social::onAuthenticatedChange(signedIn);
}
}  // namespace

void Social::reset() {
    _initialized = _initializing = isSignedIn = isSigningIn = false;
    // An empty function rather than null, because builtInListener calls it without a test.
    onAuthenticatedChange = [](bool) {};
    GameCenterManager::shared().reset();
}

// Only the call that does the work runs completion; later ones just return true.
bool Social::init(rt::Callback<void(bool, bool)> completion) {
    if (_initialized) return true;
    if (_initializing) return false;
    _initializing = true;
    auto& m = GameCenterManager::shared();
    m.initGCMngWithVc(backend().rootViewController());
    m.setConnectionStatusListener([](bool s, const std::string& msg) { GameCenterManager::shared().broadcast(s, msg); });
    // The native answers (true, true) at once.
    bool ok = true, second = true;
    _initializing = false;
    _initialized = ok;
    // One function object serves the whole run, so an init after a reset registers the same
    // listener again.
    static const rt::Ref<rt::Function> builtIn = rt::fn([](bool s, rt::Ref<rt::Bytes> m) { builtInListener(s, m); });
    if (ok) addConnectionStatusListener(rt::Callback<void(bool, rt::Ref<rt::Bytes>)>(builtIn));
    if (completion) completion(ok, second);
    return _initialized;
}

void Social::authenticate() {
    // The built-in listener clears this once an answer comes; if the service never answers, it
    // stays true.
    isSigningIn = true;
    GameCenterManager::shared().authenticate();
}

void Social::addConnectionStatusListener(rt::Callback<void(bool, rt::Ref<rt::Bytes>)> listener) {
    auto& ls = GameCenterManager::shared().listeners;
    // The registry keeps one entry per function, whatever value a closure is bound to.
    const rt::Function* f = listener.function().get();
    for (auto& l : ls) {
        const rt::Function* g = l.function().get();
        if (rt::sameFunction(f, g)) return;
        // Closures made from one lambda share a type, so a second one is dropped even if it
        // captured other values. VarArgsFunction objects are told apart by sameFunction alone.
        if (f && g && typeid(*f) == typeid(*g) && !dynamic_cast<const rt::VarArgsFunction*>(f)) return;
    }
    ls.push_back(std::move(listener));
}

void Social::showAchievements() { GameCenterManager::shared().showAchievements(); }

void Social::reportAchievement(const rt::String& id, int32_t percent) {
    if (id.length() == 0) return;
    GameCenterManager::shared().reportAchievement(id.utf8(), percent);
}

// ---- the service side

GameCenterManager& GameCenterManager::shared() {
    static GameCenterManager m;
    return m;
}

void GameCenterManager::reset() { *this = GameCenterManager(); }

void GameCenterManager::broadcast(bool signedIn, const std::string& message) {
    // The walk uses a copy, since a listener may add another and so move the vector's elements.
    // One added now hears the next broadcast.
    auto copy = listeners;
    for (auto& l : copy) {
        auto bytes = rt::Bytes::of(std::vector<uint8_t>(message.begin(), message.end()));
        // The text ends in a zero byte: an empty message arrives as one byte, "ok" as three.
        bytes->data.push_back(0);
        l(signedIn, bytes);
    }
}

void GameCenterManager::authenticate() {
    auto answer = backend().signIn();
    if (answer.kind == Backend::SignIn::Never) return;
    post([this, answer] {
        if (answer.kind == Backend::SignIn::Ok) {
            platformLog("Authenticated to Game Center !");
            if (onConnectionStatusChange) onConnectionStatusChange(true, "");
            // Requested after the listeners have run, so they cannot yet find this load's results
            // in earnedAchievements.
            loadAllAchievements();
            return;
        }
        platformWarning("Error authentication to GameCenter:" + (answer.message.empty() ? "none" : answer.message));
        if (onConnectionStatusChange)
            onConnectionStatusChange(
                false, answer.message.empty() ? "Unknown error trying to authenticate to GameCenter" : answer.message);
    });
}

void GameCenterManager::loadAllAchievements(std::function<void()> completion) {
    post([this, completion] {
        auto list = backend().loadAchievements();
        if (!list) {
            platformWarning("Error in loading achievements");
        } else {
            // Merged into the map: ids the service does not mention keep their values.
            for (auto& [id, pct] : *list) earnedAchievements[id] = pct;
            platformLog("achievement loaded");
        }
        // Runs after a failed load too, so it marks the end of the attempt, not its success.
        if (completion) completion();
    });
}

bool GameCenterManager::isUnlockedAchievement(const std::string& id) {
    platformLog("on test " + id);
    auto it = earnedAchievements.find(id);
    // Only exactly 100 counts as unlocked; 99 or an unknown id does not.
    bool done = it != earnedAchievements.end() && it->second == 100.0;
    platformLog(std::string("completion : ") + (done ? "true" : "false"));
    return done;
}

void GameCenterManager::reportAchievement(const std::string& id, int32_t percent) {
    if (isUnlockedAchievement(id)) return;
    // The service is told at once, but the map changes in the posted step and only on success, so
    // a repeat before then is sent again.
    std::string error = backend().reportAchievement(id, double(percent));
    post([this, id, percent, error] {
        if (!error.empty()) platformWarning(error);
        if (error.empty()) earnedAchievements[id] = double(percent);
    });
}

void GameCenterManager::showAchievements() {
    if (!viewController) return;
    backend().presentAchievements(earnedAchievements);
}

}  // namespace mobile
