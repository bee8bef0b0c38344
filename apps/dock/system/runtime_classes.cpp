/*
 * Derives interface ids by hashing type signatures, and implements the owning string wrapper,
 * whose handle is freed on destruction or before being refilled. The two parts share no state.
 */
#include "system/runtime_classes.h"

#include <bcrypt.h>

#include <array>
#include <cstring>

namespace vm::winrt {

GUID parameterized_iid(std::string_view signature) {
    // SHA-1 over the namespace id of parameterised interfaces and the signature, shaped as a
    // version 5 GUID.
    static constexpr std::array<unsigned char, 16> kNamespace = {0x11, 0xF4, 0x7A, 0xD5, 0x7B, 0x73, 0x42, 0xC0,
                                                                 0xAB, 0xAE, 0x87, 0x8B, 0x1E, 0x16, 0xAD, 0xEE};
    std::array<unsigned char, 20> hash{};
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE h = nullptr;
    GUID out{};
    // Without a SHA-1 provider the result is the all-zero GUID.
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA1_ALGORITHM, nullptr, 0))) return out;
    if (BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &h, nullptr, 0, nullptr, 0, 0))) {
        BCryptHashData(h, const_cast<PUCHAR>(kNamespace.data()), ULONG(kNamespace.size()), 0);
        BCryptHashData(h, reinterpret_cast<PUCHAR>(const_cast<char*>(signature.data())), ULONG(signature.size()), 0);
        BCryptFinishHash(h, hash.data(), ULONG(hash.size()), 0);
        BCryptDestroyHash(h);
    }
    BCryptCloseAlgorithmProvider(algorithm, 0);
    // Sets version 5 in the high half of byte 6 and the variant in the top two bits of byte 8:
    // 0xAB becomes 0x5B, and 0xFF becomes 0xBF. Of the 20 hash bytes only the first 16 are used.
    hash[6] = (hash[6] & 0x0F) | 0x50;
    hash[8] = (hash[8] & 0x3F) | 0x80;
    // The hash is in big-endian order, so the integer fields are built by shifts: 12 34 56 78
    // gives 0x12345678, where a plain copy on Windows would reverse it. Data4 is a byte array and
    // is copied as it is.
    out.Data1 = (DWORD(hash[0]) << 24) | (DWORD(hash[1]) << 16) | (DWORD(hash[2]) << 8) | hash[3];
    out.Data2 = WORD((hash[4] << 8) | hash[5]);
    out.Data3 = WORD((hash[6] << 8) | hash[7]);
    std::memcpy(out.Data4, hash.data() + 8, 8);
    return out;
}

HString::HString(std::wstring_view text) { WindowsCreateString(text.data(), UINT32(text.size()), &h_); }

HString::~HString() {
    if (h_) WindowsDeleteString(h_);
}

// Frees the old string first, since the callee overwrites the handle without looking at it.
HSTRING* HString::put() {
    if (h_) WindowsDeleteString(h_);
    h_ = nullptr;
    return &h_;
}

// Copies by length, so embedded nulls survive; a null handle gives an empty string.
std::wstring HString::text() const {
    UINT32 length = 0;
    const wchar_t* raw = WindowsGetStringRawBuffer(h_, &length);
    return raw ? std::wstring(raw, length) : std::wstring();
}

}  // namespace vm::winrt
