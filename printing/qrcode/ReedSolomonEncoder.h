#pragma once
#include <cstdint>

// GF(256) with the primitive polynomial 0x11D and generator base 0, as QR Code uses it.
// The tables are built once per process and shared.
class TGenericGF {
public:
    static const TGenericGF& CreateQRCodeField256();

    static int AddOrSubtract(int a, int b) { return a ^ b; }
    int Exp(int a) const { return expTable_[a]; }
    int Log(int a) const { return logTable_[a]; }  // a must not be 0
    int Multiply(int a, int b) const {
        if (a == 0 || b == 0) return 0;
        return expTable_[logTable_[a] + logTable_[b]];
    }
    int Inverse(int a) const { return a == 0 ? 0 : expTable_[255 - logTable_[a]]; }

private:
    TGenericGF();
    // Doubled so that a sum of two logarithms indexes it without a modulo.
    uint8_t expTable_[512];
    int logTable_[256];
};

// Error-correction codewords of one block: the remainder of data(x) * x^n divided by
// the generator polynomial of degree n, the product of (x - a^i) for i = 0 .. n-1.
class TReedSolomonEncoder {
public:
    static constexpr int kMaxDegree = 68;

    // Writes `ecCount` (1..kMaxDegree) codewords to `ec`.
    static void Encode(const uint8_t* data, int dataCount, uint8_t* ec, int ecCount);
};
