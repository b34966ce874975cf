// A scripted platform for tests: the local stores over a folder of the test's own, with answers
// that a test chooses (sign-in, failures, device facts) and changes "from another device".
#pragma once

#include "mobile/Backend.h"

namespace mobile {

class TestBackend : public Backend {
public:
    // Keeps the documents folder at root + "/docs" and the services' folders beside it.
    explicit TestBackend(std::string root);

    std::string root;
    SignIn signInAnswer;
    bool kvsStartOk = true;
    bool achievementsLoadFails = false;
    std::string reportError;
    bool hasWindow = true;
    bool audioSession = true;
    bool audioHint = false;
    std::string machine = "iPad8,1";
    std::pair<double, double> bounds = {2048, 1536};
    int deviceOrientation = 4;
    std::map<std::string, std::string> bundle;

    // What the game asked of the platform.
    std::vector<std::pair<std::string, double>> reports;
    int kvsWrites = 0;
    int kvsSyncs = 0;

    // A change made on another device: the value is in the store and the change notice is sent.
    void remoteSet(const std::string& key, const std::string& bytes);
    void remoteRemove(const std::string& key);

    bool rootViewController() override { return hasWindow; }
    std::optional<std::string> documentPath() override;
    bool kvsStart() override { return kvsStartOk; }
    void kvsSetData(const std::string& key, const std::string& bytes) override;
    void kvsSynchronize() override;
    SignIn signIn() override { return signInAnswer; }
    std::optional<std::map<std::string, double>> loadAchievements() override;
    std::string reportAchievement(const std::string& id, double percent) override;
    std::string machineId() override { return machine; }
    std::pair<double, double> nativeBounds() override { return bounds; }
    int orientation() override { return deviceOrientation; }
    std::optional<std::string> bundleValue(const std::string& key) override;
    bool hasAudioSession() override { return audioSession; }
    bool secondaryAudioHint() override { return audioHint; }
};

}  // namespace mobile
