// The game's cloud storage: records in the platform's key-value store (the game always passes the
// key-value flag) or, with the flag off, in the private record store. Values travel as their tagged
// text serialization.
#pragma once

#include <string>

#include "hxd/Save.h"
#include "rt/Class.h"

namespace mobile {

class Cloud : public rt::Object {
    QV_CLASS(Cloud, rt::Object)
public:
    static bool DISABLE_ENCODING;
    static bool _initialized;
    static bool _initializing;
    static bool _isCloudStorageAvailable;

    // Class and enumeration names that values read back may hold (the game's cloud copies set it).
    static hxd::Save::Allowed READ_ALLOWED;
    // Texts refused by the key-value store: 1000000 characters or more.
    static constexpr int KVS_MAX_CHARS = 999999;

    static bool init(rt::Callback<void(bool)> completion, bool kvs = false);
    static void checkCloudStorageAvailability(rt::Callback<void(bool)> completion, bool kvs = false);
    static void save(const rt::String& name, const rt::String& type, const rt::Value& value, bool kvs = false);
    static void getData(const rt::String& name, const rt::String& type,
                        rt::Callback<void(rt::String, rt::Value)> completion, bool kvs = false);
    static void getRecords(const rt::String& type, rt::Callback<void(rt::Ref<rt::Array>)> completion,
                           bool kvs = false);
    static void synchronize();
    static rt::String saveData(const rt::Value& value);
    static rt::Value loadData(const rt::String& text);
    static rt::String encode(const rt::String& text);
    static rt::String decode(const rt::String& text);

    // The key-value store's notice of a change made elsewhere (another device); it is only logged.
    // Delivered on the main thread once `init` has added the observer.
    static void externalChange(int reason, const std::vector<std::string>& keys);

    // Back to the state at program start (tests).
    static void reset();

private:
    static bool observing_;
};

}  // namespace mobile
