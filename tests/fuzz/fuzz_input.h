// What every fuzz target gets from one input: the bytes, the bytes as the
// text a unit or a user could send, and parameters taken from the input's
// end (small numbers, flags, raw doubles with every bit pattern).
//
// The targets are built twice: with clang and libFuzzer by scripts/fuzz.sh,
// and with the ordinary compiler under the test build's sanitizers together
// with replay_main.cpp, which feeds them every file of their corpus.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// A property every input must keep; a broken one ends the run like a crash,
// so that the fuzzer keeps the input.
#define FUZZ_CHECK(cond)                                                                                               \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__);                        \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

class FuzzInput
{
public:
    FuzzInput(const std::uint8_t *data, std::size_t size)
        : bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)), text(QString::fromUtf8(bytes)),
          data_(data), size_(size)
    {}

    const QByteArray bytes;
    const QString text;

    // The i-th byte from the end (0 when the input is shorter).
    std::uint8_t byteFromEnd(std::size_t i) const { return i < size_ ? data_[size_ - 1 - i] : 0; }
    // A number 0..n-1 from the i-th byte from the end.
    int small(std::size_t i, int n) const { return n > 0 ? byteFromEnd(i) % n : 0; }
    bool flag(std::size_t i, int bit = 0) const { return (byteFromEnd(i) >> (bit & 7)) & 1; }
    // Four bytes from the end, from position i on, as a signed 32-bit number.
    std::int32_t int32(std::size_t i) const
    {
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k)
            v = (v << 8) | byteFromEnd(i + k);
        return static_cast<std::int32_t>(v);
    }
    // The k-th group of eight bytes from the start as a double (any bit
    // pattern: NaN, infinities, subnormals); 0 when the input is shorter.
    double rawDouble(std::size_t k) const
    {
        double d = 0;
        if ((k + 1) * 8 <= size_)
            std::memcpy(&d, data_ + k * 8, 8);
        return d;
    }

private:
    const std::uint8_t *data_;
    std::size_t size_;
};
