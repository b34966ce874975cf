#include "rt/Digest.h"

#include <openssl/evp.h>  // EVP_Digest(), EVP_md5(), EVP_sha1()

namespace rt {

static std::string digestHex(std::string_view bytes, const EVP_MD* md) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), out, &len, md, nullptr);
    static const char* hex = "0123456789abcdef";
    std::string s;
    for (unsigned i = 0; i < len; i++) {
        s += hex[out[i] >> 4];
        s += hex[out[i] & 15];
    }
    return s;
}

std::string md5Hex(std::string_view bytes) { return digestHex(bytes, EVP_md5()); }
std::string sha1Hex(std::string_view bytes) { return digestHex(bytes, EVP_sha1()); }

}  // namespace rt
