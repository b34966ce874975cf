/*
 * Stores values as text under names, in one of two places chosen by the kvs flag of a call: the
 * backend's key-value store, which answers inside the call, or CloudKitManager's records, which
 * answer later from the main-thread queue. A value is written through saveData with its name
 * through encode, and read back through loadData and decode. Those two name steps throw unless
 * DISABLE_ENCODING is true, so it has to be set before saving or reading. The state is static, and
 * init moves it from idle through initializing to initialized.
 */
#include "mobile/Cloud.h"

#include "mobile/Backend.h"
#include "mobile/CloudKitManager.h"
#include "rt/Reflect.h"
#include "rt/Error.h"
#include "rt/MainLoop.h"
#include "rt/StaticInit.h"
#include "rt/Trace.h"

namespace mobile {

bool Cloud::DISABLE_ENCODING = false;
bool Cloud::_initialized = false;
bool Cloud::_initializing = false;
bool Cloud::_isCloudStorageAvailable = false;
bool Cloud::observing_ = false;
hxd::Save::Allowed Cloud::READ_ALLOWED;

QV_REFLECT(mobile::Cloud, "mobile.Cloud") {
    b.staticField("DISABLE_ENCODING", &Cloud::DISABLE_ENCODING);
    b.staticField("_initialized", &Cloud::_initialized);
    b.staticField("_initializing", &Cloud::_initializing);
    b.staticField("_isCloudStorageAvailable", &Cloud::_isCloudStorageAvailable);
}

QV_STATIC_INIT("mobile.Cloud") { Cloud::reset(); }

// DISABLE_ENCODING is cleared too, so it has to be set again after a reset. READ_ALLOWED keeps its
// content.
void Cloud::reset() {
    DISABLE_ENCODING = _initialized = _initializing = _isCloudStorageAvailable = false;
    observing_ = false;
    CloudKitManager::shared().reset();
}

// Returns true when already initialized and false while a start is under way; in both cases
// completion is not called.
bool Cloud::init(rt::Callback<void(bool)> completion, bool kvs) {
    if (_initialized) return true;
    if (_initializing) return false;
    _initializing = true;
    auto answer = [completion, kvs](bool ok) {
        // The state is settled before the availability check, so completion sees it. Completion
        // gets the store's start result; the availability goes to _isCloudStorageAvailable only.
        _initializing = false;
        _initialized = ok;
        checkCloudStorageAvailability(
            [completion, ok](bool) {
                if (completion) completion(ok);
            },
            kvs);
    };
    // The native: the record store gets the root view controller, the change observer is added,
    // and the answer comes at once.
    CloudKitManager::shared().initCKMngWithVc(backend().rootViewController());
    observing_ = true;
    answer(backend().kvsStart());
    return _initialized;
}

// With kvs the handler runs inside this call and availability is simply true. Otherwise the answer
// comes through the queue, and the flag keeps its old value until then.
void Cloud::checkCloudStorageAvailability(rt::Callback<void(bool)> completion, bool kvs) {
    if (kvs) {
        _isCloudStorageAvailable = true;
        completion(true);
        return;
    }
    CloudKitManager::shared().checkAvaibility([completion](bool ok) {
        _isCloudStorageAvailable = ok;
        completion(ok);
    });
}

void Cloud::save(const rt::String& name, const rt::String& type, const rt::Value& value, bool kvs) {
    rt::String text = saveData(value);
    // A text of 999999 characters passes and one of 1000000 is refused, which leaves the earlier
    // value in place. Records have no such limit here.
    if (kvs && text.length() > KVS_MAX_CHARS) {
        rt::traceAt("YOU'RE TRYING TO SAVE MORE THAN 1MB DATA WITH KVS, YOU CAN'T DO THAT",
                    {"mobile/Cloud", 79, "mobile.Cloud.save"});
        return;
    }
    if (name.length() == 0) {
        rt::traceAt("You're trying to save without a name", {"mobile/Cloud", 83, "mobile.Cloud.save"});
        return;
    }
    std::string key = encode(name).utf8();
    std::string t = type.utf8();
    if (type.isNull()) rt::throwNullAccess();
    if (kvs) {
        backend().kvsSetData(key, text.utf8());
    } else {
        CloudKitManager::shared().save(
            key, text.utf8(), t, [](const std::string& k, const std::string&) { platformLog("Success to write " + k); },
            [](const std::string& e) { platformWarning(e); });
    }
    synchronize();
}

namespace {
// The answer of a read: the name decoded, the value read back, null for no data.
void answerData(const rt::Callback<void(rt::String, rt::Value)>& completion, const std::string& key,
                const std::optional<std::string>& data) {
    rt::String name = Cloud::decode(rt::String(key));
    rt::Value value;
    // Empty text counts as no data, so the closing empty answer of fetchData arrives as null.
    if (data && !data->empty()) value = Cloud::loadData(rt::String(*data));
    completion(name, value);
}
}  // namespace

void Cloud::getData(const rt::String& name, const rt::String& type, rt::Callback<void(rt::String, rt::Value)> completion,
                    bool kvs) {
    std::string key = encode(name).utf8();
    if (kvs) {
        answerData(completion, key, backend().kvsData(key));
        return;
    }
    if (type.isNull()) rt::throwNullAccess();
    // A record with data calls completion twice, first with the value, then with null when the
    // query ends. An absent one gives null once.
    CloudKitManager::shared().fetchData(
        key, type.utf8(),
        [completion, key](const std::string& k, const std::string& data) {
            if (k == key) answerData(completion, k, data);
        },
        [](const std::string& e) { platformWarning(e); });
}

void Cloud::getRecords(const rt::String& type, rt::Callback<void(rt::Ref<rt::Array>)> completion, bool kvs) {
    auto answer = [completion](const std::vector<std::string>& keys) {
        rt::Ref<rt::Array> list(new rt::Array());
        for (auto& k : keys) list->push(decode(rt::String(k)));
        completion(list);
    };
    if (kvs) {
        // The key-value store keeps no types, so the keys are listed whatever type was asked for.
        answer(backend().kvsKeys());
        return;
    }
    if (type.isNull()) rt::throwNullAccess();
    CloudKitManager::shared().fetchKeys(type.utf8(), answer, [](const std::string& e) { platformWarning(e); });
}

void Cloud::synchronize() { backend().kvsSynchronize(); }

rt::String Cloud::saveData(const rt::Value& value) { return hxd::Save::serialize(value); }

rt::Value Cloud::loadData(const rt::String& text) { return hxd::Save::unserialize(text, READ_ALLOWED); }

rt::String Cloud::encode(const rt::String& text) {
    if (!DISABLE_ENCODING) rt::throwError("Base64-URL encoding is not available");
    return text;
}

rt::String Cloud::decode(const rt::String& text) {
    if (!DISABLE_ENCODING) rt::throwError("Base64-URL decoding is not available");
    return text;
}

void Cloud::externalChange(int reason, const std::vector<std::string>& keys) {
    if (!observing_) return;
    // The arguments are captured by value because the logging may run after the caller has
    // returned. Keys a and b are logged as (a, b).
    rt::MainLoop::runInMainThread([reason, keys] {
        std::string list = "(";
        for (size_t i = 0; i < keys.size(); i++) list += (i ? ", " : "") + keys[i];
        platformLog(list + ")");
        if (reason == 2) platformWarning("WARNING ! YOUR KVS STORAGE QUOTO IS EXCEEDED");
    });
}

}  // namespace mobile
