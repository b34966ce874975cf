// The private cloud record store: one record per (type, name) holding a data field. Here it is a
// folder of files; every answer reaches the caller later, on the main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mobile {

enum class CKMngError {
    keyCastFailed,
    dataCastFailed,
    dataReadFromAssetFailed,
    cantWriteTmpAsset,
    recordTypeInvalidCharacters,
    emptyKey,
    cantCreateRecordException,
};
const char* describe(CKMngError e);

class CloudKitManager {
public:
    using DataHandler = std::function<void(const std::string& key, const std::string& data)>;
    using ErrorHandler = std::function<void(const std::string& description)>;

    static CloudKitManager& shared();

    bool viewController = false;
    std::optional<bool> available;
    std::optional<std::vector<std::string>> keys;

    void initCKMngWithVc(bool vc) { viewController = vc; }
    void checkAvaibility(std::function<void(bool)> handler);
    void save(const std::string& key, const std::string& data, const std::string& type, DataHandler complete,
              ErrorHandler error);
    void fetchKeys(const std::string& type, std::function<void(const std::vector<std::string>&)> complete,
                   ErrorHandler error);
    // Answers twice on success: the data, then empty data once the query has ended.
    void fetchData(const std::string& key, const std::string& type, DataHandler complete, ErrorHandler error);
    void deleteKey(const std::string& key, const std::string& type);

    // Back to the state at program start (tests).
    void reset();

private:
    std::string recordPath(const std::string& type, const std::string& key);
};

}  // namespace mobile
