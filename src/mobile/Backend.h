// What the phone's platform answers to the mobile classes, for this machine: the cloud key-value
// store and the record store as files beside the documents folder, the game service as a local
// file, device facts and the documents folder from settings. Tests install a scripted backend.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mobile {

// Settings of the local platform services, by name ("documents", "cloud", "gameservice", "device",
// "screen", "landscape-left", "signin", "silence-audio", "version", "build", "account"): a value
// set by code, else the program argument "--name value", else the environment variable
// QV_<NAME> (upper case, "-" as "_"). Setting none removes the value set by code.
namespace Settings {
void set(const std::string& name, std::optional<std::string> value);
std::optional<std::string> get(const std::string& name);
bool flag(const std::string& name, bool def);
}  // namespace Settings

class Backend {
public:
    virtual ~Backend() = default;

    // Whether the game's window gives a root view controller to present platform screens on.
    virtual bool rootViewController() { return true; }

    // The documents folder (created), or none when it cannot be made.
    virtual std::optional<std::string> documentPath();

    // The key-value store: a persistent map, loaded on first use and written by synchronize.
    virtual bool kvsStart() { return true; }
    virtual std::optional<std::string> kvsData(const std::string& key);
    virtual void kvsSetData(const std::string& key, const std::string& bytes);
    virtual std::vector<std::string> kvsKeys();
    virtual void kvsSynchronize();

    // The record store's folder and whether the cloud account is usable.
    virtual std::string recordFolder();
    virtual bool accountAvailable();

    // The game service. A sign-in answers (signed in, message) or never answers.
    struct SignIn {
        enum Kind { Ok, Fail, Never } kind = Ok;
        std::string message;
    };
    virtual SignIn signIn();
    // The player's achievements and their percentages; none when the service fails.
    virtual std::optional<std::map<std::string, double>> loadAchievements();
    // Records a report; the error text, empty on success.
    virtual std::string reportAchievement(const std::string& id, double percent);
    // The achievements screen; on this machine the game's own page shows it (below).
    virtual void presentAchievements(const std::map<std::string, double>& earned);
    // The page that shows the achievements screen here (the title's, installed while it shows);
    // none: the screen shows nothing.
    static inline std::function<void(const std::map<std::string, double>&)> achievementsPage;

    // Device facts.
    virtual std::string machineId();
    virtual std::pair<double, double> nativeBounds();
    virtual int orientation();  // 3: landscape-left
    // Bundle values ("CFBundleShortVersionString", "CFBundleVersion"), none when absent.
    virtual std::optional<std::string> bundleValue(const std::string& key);

    virtual void requestReview();
    virtual void openStorePage();
    virtual bool hasAudioSession() { return true; }
    virtual bool secondaryAudioHint();
    virtual void setAmbientAudio();

    // Requests made of the platform's screens and prompts, for tests and diagnostics.
    int reviewRequests = 0;
    int achievementScreens = 0;
    int storePages = 0;

protected:
    std::string serviceFolder(const std::string& setting);
    std::map<std::string, std::string>& kvs();

private:
    std::optional<std::map<std::string, std::string>> kvs_;
    std::string kvsFile_;
};

// The backend in use; the local one until another is installed. setBackend returns the previous one.
Backend& backend();
std::unique_ptr<Backend> setBackend(std::unique_ptr<Backend> b);

// Length-prefixed map files ("QVMAP1", then per entry key length, ":", key, value length, ":",
// value), used by the local stores. One that cannot be read (unreadable, past the read limit, not
// a map file) is set aside with a line naming KIND ("a key-value store") and reads empty.
std::map<std::string, std::string> readStoreFile(const std::string& path, const std::string& kind);
// Writes the map file; the cause when the disk refused it (the old file stays whole), else empty.
std::string writeMapFile(const std::string& path, const std::map<std::string, std::string>& m);

// Delivers a later answer of the platform on the main thread, through the queue of delayed calls.
void post(std::function<void()> f);

// Diagnostics printed by the platform side, as the natives print them.
void platformLog(const std::string& text);
// A failure the platform reports: one line on standard error.
void platformWarning(const std::string& text);

}  // namespace mobile
