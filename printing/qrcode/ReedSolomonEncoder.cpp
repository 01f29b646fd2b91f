#include "printing/qrcode/ReedSolomonEncoder.h"

#include <array>
#include <cstring>
#include <stdexcept>

TGenericGF::TGenericGF() {
    int x = 1;
    for (int i = 0; i < 255; ++i) {
        expTable_[i] = static_cast<uint8_t>(x);
        expTable_[i + 255] = static_cast<uint8_t>(x);
        x <<= 1;
        if (x & 0x100) x ^= 0x11D;
    }
    expTable_[510] = expTable_[0];
    expTable_[511] = expTable_[1];
    logTable_[0] = 0;
    for (int i = 0; i < 255; ++i) logTable_[expTable_[i]] = i;
}

const TGenericGF& TGenericGF::CreateQRCodeField256() {
    static const TGenericGF field;
    return field;
}

namespace {

// Generator polynomials by degree, highest coefficient first without the leading 1,
// held as logarithms (every coefficient of such a product is non-zero).
struct GeneratorCache {
    std::array<std::array<uint8_t, TReedSolomonEncoder::kMaxDegree>, TReedSolomonEncoder::kMaxDegree + 1> logs{};

    GeneratorCache() {
        const TGenericGF& gf = TGenericGF::CreateQRCodeField256();
        // poly holds degree d's coefficients, poly[0] the leading one.
        std::array<int, TReedSolomonEncoder::kMaxDegree + 1> poly{};
        poly[0] = 1;
        for (int d = 1; d <= TReedSolomonEncoder::kMaxDegree; ++d) {
            // multiply by (x - a^(d-1)); in GF(2^8) minus is plus
            const int root = gf.Exp(d - 1);
            poly[d] = 0;
            for (int i = d; i >= 1; --i) poly[i] = poly[i] ^ gf.Multiply(poly[i - 1], root);
            for (int i = 1; i <= d; ++i) logs[d][i - 1] = static_cast<uint8_t>(gf.Log(poly[i]));
        }
    }
};

const GeneratorCache& generators() {
    static const GeneratorCache cache;
    return cache;
}

}  // namespace

void TReedSolomonEncoder::Encode(const uint8_t* data, int dataCount, uint8_t* ec, int ecCount) {
    if (ecCount < 1 || ecCount > kMaxDegree) throw std::invalid_argument("error-correction degree out of range");
    const TGenericGF& gf = TGenericGF::CreateQRCodeField256();
    const uint8_t* gen = generators().logs[ecCount].data();
    // Polynomial long division as a shift register: ec holds the running remainder.
    std::memset(ec, 0, static_cast<size_t>(ecCount));
    for (int i = 0; i < dataCount; ++i) {
        const int factor = data[i] ^ ec[0];
        std::memmove(ec, ec + 1, static_cast<size_t>(ecCount - 1));
        ec[ecCount - 1] = 0;
        if (factor != 0) {
            const int lf = gf.Log(factor);
            for (int j = 0; j < ecCount; ++j) ec[j] ^= static_cast<uint8_t>(gf.Exp(gen[j] + lf));
        }
    }
}
