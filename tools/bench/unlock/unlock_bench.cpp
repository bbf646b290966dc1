// Nearly all the time of an unlock is the password hash.

#include "device/security/crypto/scrypt.h"
#include "support/bench.h"

#include <openssl/evp.h>

int runBench()
{
    constexpr int kRounds = 15;
    constexpr int kN = 1 << 15;
    constexpr int kR = 8;
    constexpr int kP = 1;
    constexpr size_t kHashSize = 144;
    // scrypt needs about 128 * N * r bytes, here 128 * 32768 * 8 = 32 MiB, and a little more. That
    // is past OpenSSL's default limit, so 256 MiB is allowed instead.
    constexpr uint64_t kOpensslMemoryLimit = 1 << 28;
    constexpr std::string_view kPassword = "correct horse";
    const bytes salt(32, 0x5A);

    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
        safe_bytes ours;
        safe_bytes theirs(kHashSize);
        const double ourTime
            = secondsTaken([&] { ours = scrypt(asBytes(kPassword), salt, kN, kR, kP, kHashSize); });
        const double theirTime = secondsTaken([&] {
            EVP_PBE_scrypt(kPassword.data(), kPassword.size(), salt.data(), salt.size(), kN, kR, kP,
                           kOpensslMemoryLimit, theirs.data(), theirs.size());
        });
        // Also catches a failed OpenSSL call, since `theirs` would not hold the hash then.
        if (ours != theirs) {
            std::fputs("the two hashes differ\n", stderr);
            return 1;
        }
        // Compared within the round, so a slow spell of the machine tends to cancel out; above 1,
        // ours is slower.
        ratios.push_back(ourTime / theirTime);
    }
    printFigure("scrypt_vs_openssl", median(ratios));
    return 0;
}
