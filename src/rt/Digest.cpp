/*
 * Computes MD5 and SHA-1 over a whole byte string held in memory. Both functions share one block
 * feeder, which cuts the message into 64-byte blocks, pads the end and hands each block to a
 * lambda. The lambda updates the running state h, captured by reference, so blocks must arrive in
 * order. The final state is then written out as bytes and turned into hex. The two differ in byte
 * order throughout: little-endian for MD5, big-endian for SHA-1.
 */
#include "rt/Digest.h"

#include <cstdint>
#include <cstring>

// Both digests are computed here rather than by a crypto library: loading and relocating such a
// library at start-up cost the script tool more than the rest of its start together, and the
// inputs (shader texts, cache keys, save records, converted files) are small.

namespace rt {

namespace {

// n must lie in 1 to 31, since a shift by 32 is undefined for a 32-bit value; the callers here
// pass 1 to 30.
uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

std::string toHex(const unsigned char* bytes, size_t n) {
    static const char* hex = "0123456789abcdef";
    std::string s(n * 2, '0');
    for (size_t i = 0; i < n; i++) {
        // The high four bits come first, so byte 0x3f gives "3f".
        s[2 * i] = hex[bytes[i] >> 4];
        s[2 * i + 1] = hex[bytes[i] & 15];
    }
    return s;
}

// Feeds the message in 64-byte blocks followed by the padding: a 1 bit, zeros, and the bit length
// as 64 bits, little-endian for MD5, big-endian for SHA-1.
template <class Block>
void eachBlock(std::string_view bytes, bool bigEndianLength, Block&& block) {
    size_t n = bytes.size();
    size_t whole = n / 64 * 64;
    for (size_t off = 0; off < whole; off += 64) block(reinterpret_cast<const unsigned char*>(bytes.data()) + off);
    // Zeroed up front, so the padding between the 1 bit and the length needs no writing. Two
    // blocks are the most it can need.
    unsigned char tail[128] = {};
    size_t rest = n - whole;
    std::memcpy(tail, bytes.data() + whole, rest);
    tail[rest] = 0x80;
    // The marker byte and the eight length bytes must fit after the rest: 55 left over bytes give
    // exactly 64 and one block, 56 give 65 and so two.
    size_t tailLen = rest + 1 + 8 <= 64 ? 64 : 128;
    uint64_t bits = uint64_t(n) * 8;
    for (int i = 0; i < 8; i++) {
        // Byte i counts from the lowest, so it goes forward from tailLen - 8 for little-endian and
        // backward from tailLen - 1 for big-endian.
        unsigned char b = static_cast<unsigned char>(bits >> (8 * i));
        tail[bigEndianLength ? tailLen - 1 - i : tailLen - 8 + i] = b;
    }
    block(tail);
    if (tailLen == 128) block(tail + 64);
}

}  // namespace

std::string md5Hex(std::string_view bytes) {
    static const uint32_t K[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    // Four shifts for each round of 16 steps, used in turn: step 17 is round 1, column 1, so it
    // reads S[5], which is 9.
    static const int S[16] = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};
    uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    eachBlock(bytes, false, [&](const unsigned char* p) {
        uint32_t m[16];
        for (int i = 0; i < 16; i++)
            m[i] = uint32_t(p[4 * i]) | uint32_t(p[4 * i + 1]) << 8 | uint32_t(p[4 * i + 2]) << 16 |
                   uint32_t(p[4 * i + 3]) << 24;
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
        for (int i = 0; i < 64; i++) {
            uint32_t f;
            int g;
            switch (i / 16) {
            case 0: f = (b & c) | (~b & d); g = i; break;
            // From here on, g visits the 16 message words in a different order each round: step 16
            // reads word 1, step 17 word 6.
            case 1: f = (d & b) | (~d & c); g = (5 * i + 1) % 16; break;
            case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
            default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
            }
            // The old d is kept because it becomes a, while the sum for b still needs the old a.
            uint32_t t = d;
            d = c;
            c = b;
            b = b + rotl(a + f + K[i] + m[g], S[(i / 16) * 4 + i % 4]);
            a = t;
        }
        // Adding to the state from before the block, instead of replacing it, chains the blocks
        // together.
        h[0] += a; h[1] += b; h[2] += c; h[3] += d;
    });
    unsigned char out[16];
    // Lowest byte first: a word 0x67452301 comes out as 01 23 45 67.
    for (int i = 0; i < 16; i++) out[i] = static_cast<unsigned char>(h[i / 4] >> (8 * (i % 4)));
    return toHex(out, 16);
}

std::string sha1Hex(std::string_view bytes) {
    uint32_t h[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
    eachBlock(bytes, true, [&](const unsigned char* p) {
        uint32_t w[80];
        for (int i = 0; i < 16; i++)
            w[i] = uint32_t(p[4 * i]) << 24 | uint32_t(p[4 * i + 1]) << 16 | uint32_t(p[4 * i + 2]) << 8 |
                   uint32_t(p[4 * i + 3]);
        // Each word builds on earlier ones, the nearest three back, so the expansion must run
        // upward from 16.
        for (int i = 16; i < 80; i++) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; i++) {
            uint32_t f, k;
            if (i < 20) { f = (b & c) | (~b & d); k = 0x5a827999; }
            else if (i < 40) { f = b ^ c ^ d; k = 0x6ed9eba1; }
            else if (i < 60) { f = (b & c) | (b & d) | (c & d); k = 0x8f1bbcdc; }
            else { f = b ^ c ^ d; k = 0xca62c1d6; }
            // Taken before the shuffle below, which overwrites e and a.
            uint32_t t = rotl(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = rotl(b, 30);
            b = a;
            a = t;
        }
        h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e;
    });
    unsigned char out[20];
    // Highest byte first, with shifts 24, 16, 8, 0: a word 0x67452301 comes out as 67 45 23 01.
    for (int i = 0; i < 20; i++) out[i] = static_cast<unsigned char>(h[i / 4] >> (8 * (3 - i % 4)));
    return toHex(out, 20);
}

}  // namespace rt
