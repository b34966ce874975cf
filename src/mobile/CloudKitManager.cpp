/*
 * Keeps each record as a file under a folder for its type, with both names escaped so that they
 * can be read back from the directory. Disk work happens inside the call and results are posted to
 * reach the handlers later, but a refused save calls its error handler before it returns. The
 * single instance holds the last availability answer and the key list, which posted steps fill in.
 */
#include "mobile/CloudKitManager.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "hxd/Save.h"
#include "mobile/Backend.h"
#include "rt/Error.h"
#include "rt/MainLoop.h"
#include "rt/Number.h"

namespace mobile {

const char* describe(CKMngError e) {
    switch (e) {
        case CKMngError::keyCastFailed: return "Can't cast record[\"key\"] to NSString";
        case CKMngError::dataCastFailed: return "Can't cast record[\"data\"] to CKAsset";
        case CKMngError::dataReadFromAssetFailed: return "Can't read NSData in CKAsset";
        case CKMngError::cantWriteTmpAsset: return "Can't write temporary file for storing data of CKAsset";
        case CKMngError::recordTypeInvalidCharacters: return "Record type contains invalid characters";
        case CKMngError::emptyKey: return "Can't use an empty key for storing data with CK";
        case CKMngError::cantCreateRecordException: return "Can't create record";
    }
    return "";
}

namespace {

// A record name or type as one safe file name: letters, digits and "_" stay, every other byte
// becomes "%XX", so no name can reach outside the store's folder.
std::string fileName(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The percent sign is escaped as well, which keeps decoding unambiguous: a/b becomes a%2Fb,
    // while a%2Fb becomes a%252Fb.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '_') {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// Inverse of fileName. In %2F the digits give 2 * 16 + 15 = 47, the slash. A percent sign without
// two hex digits after it is kept as it stands.
std::string fromFileName(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        int hi = i + 2 < s.size() ? rt::hexDigit(s[i + 1]) : -1, lo = i + 2 < s.size() ? rt::hexDigit(s[i + 2]) : -1;
        if (s[i] == '%' && hi >= 0 && lo >= 0) {
            out.push_back(char(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

}  // namespace

CloudKitManager& CloudKitManager::shared() {
    static CloudKitManager m;
    return m;
}

// Posted steps hold a pointer to this one instance, so assigning over it in place keeps them
// valid. A key step that runs afterwards finds no list and adds nothing.
void CloudKitManager::reset() { *this = CloudKitManager(); }

std::string CloudKitManager::recordPath(const std::string& type, const std::string& key) {
    return backend().recordFolder() + "/" + fileName(type) + "/" + fileName(key);
}

// The account is asked now, but available changes only when the posted step runs, just before the
// handler.
void CloudKitManager::checkAvaibility(std::function<void(bool)> handler) {
    bool ok = backend().accountAvailable();
    post([this, ok, handler] {
        available = ok;
        handler(ok);
    });
}

void CloudKitManager::save(const std::string& key, const std::string& data, const std::string& type,
                           DataHandler complete, ErrorHandler error) {
    if (key.empty()) return error(describe(CKMngError::emptyKey));
    if (type.find_first_of(" /-@'`") != std::string::npos)
        return error(describe(CKMngError::recordTypeInvalidCharacters));
    std::string folder = backend().recordFolder() + "/" + fileName(type);
    try {
        if (!hxd::Save::makeFolders(folder)) rt::throwError("no folder");
        // Written through a temporary file that the rename consumes: nothing is left behind.
        hxd::Save::writeFileAtomic(recordPath(type, key), data);
    } catch (const rt::Error&) {
        return error(describe(CKMngError::cantWriteTmpAsset));
    }
    post([key, data, complete] { complete(key, data); });
}

void CloudKitManager::fetchKeys(const std::string& type,
                                std::function<void(const std::vector<std::string>&)> complete, ErrorHandler error) {
    keys = std::vector<std::string>();
    std::vector<std::string> found;
    // A folder that cannot be opened, such as that of a type never saved, gives an empty list; the
    // error handler is not called.
    if (DIR* d = ::opendir((backend().recordFolder() + "/" + fileName(type)).c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            // The .tmp test cannot hide a record, since fileName turns a dot into %2E: key a.tmp
            // is stored as a%2Etmp.
            if (n == "." || n == ".." || n.ends_with(".tmp")) continue;
            found.push_back(fromFileName(n));
        }
        ::closedir(d);
    }
    // readdir promises no order, so the decoded names are sorted to make the list stable.
    std::sort(found.begin(), found.end());
    for (auto& k : found)
        post([this, k] {
            if (keys) keys->push_back(k);
        });
    // Queued after the pushes, because it hands over what they have collected in keys.
    post([this, complete] { complete(keys ? *keys : std::vector<std::string>()); });
}

void CloudKitManager::fetchData(const std::string& key, const std::string& type, DataHandler complete,
                                ErrorHandler error) {
    auto data = hxd::Save::readFile(recordPath(type, key));
    // When nothing could be read, only the closing empty answer below is sent.
    if (data) post([key, d = *data, complete] { complete(key, d); });
    post([key, complete] { complete(key, std::string()); });
}

void CloudKitManager::deleteKey(const std::string& key, const std::string& type) {
    // errno is read straight after unlink, before another call can change it. The outcome is only
    // logged; the caller gets no answer.
    std::string text = ::unlink(recordPath(type, key).c_str()) == 0
                           ? key + " has been deleted from cloud"
                           : (errno == ENOENT ? std::string("Record not found: ") + key : std::string(std::strerror(errno)));
    post([text] { platformLog(text); });
}

}  // namespace mobile
