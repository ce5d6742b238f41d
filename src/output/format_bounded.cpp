// FormatBounded renders its conversions itself instead of handing them
// to the C runtime: the runtimes of the Windows versions we run on round
// "%.2f" differently, and the reports must read the same everywhere. The
// fixed-point rule is the classic one: take the value's 17 significant
// decimal digits, then cut after the second decimal and round half up.
#include "output/format_bounded.h"

#include <stdarg.h>

namespace {

// Puts characters into the destination until capacity - 1 are down and
// notes whether anything further was refused.
struct Sink {
    char* destination;
    unsigned int room;
    unsigned int length;
    bool cut;
};

void PutChar(Sink* sink, char c)
{
    if (sink->length < sink->room)
        sink->destination[sink->length++] = c;
    else
        sink->cut = true;
}

void PutText(Sink* sink, const char* text)
{
    while (*text)
        PutChar(sink, *text++);
}

// An unsigned value, or a signed one (signedValue) whose sign goes in front.
void PutDecimal(Sink* sink, unsigned int value, bool signedValue, int width)
{
    char digits[12];
    int count = 0;
    bool negative = signedValue && (int)value < 0;
    unsigned int magnitude = negative ? 0u - value : value;
    do {
        digits[count++] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (negative)
        digits[count++] = '-';
    for (int pad = count; pad < width; ++pad)
        PutChar(sink, ' ');
    while (count)
        PutChar(sink, digits[--count]);
}

// At least width digits, zero-padded; lower or upper case letters.
void PutHex(Sink* sink, unsigned int value, int width, const char* letters)
{
    char digits[8];
    int count = 0;
    do {
        digits[count++] = letters[value & 15];
        value >>= 4;
    } while (value);
    for (int pad = count; pad < width; ++pad)
        PutChar(sink, '0');
    while (count)
        PutChar(sink, digits[--count]);
}

// An unsigned big integer in base 10^9, least significant limb first. Big
// enough for the exact value of any double: 2^1024 has 309 digits, and
// 2^53 * 5^1074 (the smallest subnormal scaled to an integer) about 767.
const unsigned int kLimbBase = 1000000000u;
const int kMaxLimbs = 96;

struct BigDecimal {
    unsigned int limb[kMaxLimbs];
    int count;
};

// value / kLimbBase as the result and value % kLimbBase into remainder, for
// a value whose quotient fits in 32 bits, as every caller's does. That is
// one divl; the same division written in C would pull in libgcc's 64-bit
// routines, some 750 bytes of code and their unwind tables.
unsigned int DivideByLimbBase(unsigned long long value, unsigned int* remainder)
{
    unsigned int quotient;
    unsigned int rest;
    __asm__("divl %2" : "=a"(quotient), "=d"(rest) : "rm"(kLimbBase), "A"(value));
    *remainder = rest;
    return quotient;
}

void MultiplySmall(BigDecimal* big, unsigned int factor)
{
    // A limb is below 10^9 and the carry at most the factor, so each
    // quotient, the next carry, is at most the factor again.
    unsigned int carry = 0;
    for (int i = 0; i < big->count; ++i) {
        unsigned long long product = (unsigned long long)big->limb[i] * factor + carry;
        carry = DivideByLimbBase(product, &big->limb[i]);
    }
    while (carry && big->count < kMaxLimbs) {
        big->limb[big->count++] = carry % kLimbBase;
        carry /= kLimbBase;
    }
}

// Writes the big integer's decimal digits, most significant first, without
// leading zeros; returns how many.
int BigDigits(const BigDecimal* big, char* out)
{
    int n = 0;
    int top = big->count - 1;
    while (top > 0 && big->limb[top] == 0)
        --top;
    char chunk[10];
    int k = 0;
    unsigned int v = big->limb[top];
    do {
        chunk[k++] = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    while (k)
        out[n++] = chunk[--k];
    for (int i = top - 1; i >= 0; --i) {
        v = big->limb[i];
        for (int d = 8; d >= 0; --d) {
            out[n + d] = (char)('0' + v % 10);
            v /= 10;
        }
        n += 9;
    }
    return n;
}

// Adds one unit in the last place of a digit string; returns 1 when the
// carry ran out of its front (all nines), in which case the digits are now
// "1000..." one longer. Non-digits (the decimal point) are stepped over.
int RoundUpDigits(char* text, int length)
{
    for (int i = length - 1; i >= 0; --i) {
        if (text[i] < '0' || text[i] > '9')
            continue;
        if (text[i] != '9') {
            ++text[i];
            return 0;
        }
        text[i] = '0';
    }
    for (int i = length; i > 0; --i)
        text[i] = text[i - 1];
    text[0] = '1';
    return 1;
}

void PutFixed2(Sink* sink, double value)
{
    // The double's bits, read through a union (GCC defines that reading).
    union {
        double value;
        unsigned long long bits;
    } pun;
    pun.value = value;
    unsigned long long bits = pun.bits;
    int biased = (int)((bits >> 52) & 0x7FF);
    unsigned long long mantissa = bits & 0xFFFFFFFFFFFFFull;
    if (bits >> 63)
        PutChar(sink, '-');
    if (biased == 0x7FF) {
        PutText(sink, mantissa ? "nan" : "inf");
        return;
    }
    int exponent;
    if (biased) {
        mantissa |= 1ull << 52;
        exponent = biased - 1075;
    } else {
        exponent = -1074;
    }

    // The exact value as a digit string and the position of the decimal
    // point: value = mantissa * 2^exponent = (mantissa * 5^-e) / 10^-e.
    // The mantissa is below 2^53: two limbs at most, the upper one below 10^7.
    BigDecimal big;
    unsigned int upper = DivideByLimbBase(mantissa, &big.limb[0]);
    big.count = 1;
    if (upper)
        big.limb[big.count++] = upper;
    int fractionDigits = 0;
    if (exponent >= 0) {
        for (int e = exponent; e > 0; e -= 29)
            MultiplySmall(&big, 1u << (e < 29 ? e : 29));
    } else {
        fractionDigits = -exponent;
        for (int e = fractionDigits; e > 0; e -= 13) {
            unsigned int power = 1;
            for (int i = 0; i < (e < 13 ? e : 13); ++i)
                power *= 5;
            MultiplySmall(&big, power);
        }
    }
    char digits[kMaxLimbs * 9 + 2];
    int count = BigDigits(&big, digits);
    int point = count - fractionDigits; // digits before the decimal point
    if (mantissa == 0) {
        count = 1;
        point = 1;
    }

    // Keep 17 significant digits, rounding half up on the first one dropped.
    if (count > 17) {
        bool up = digits[17] >= '5';
        count = 17;
        if (up)
            point += RoundUpDigits(digits, count);
    }

    // Lay the value out in fixed notation with two decimals, then round half
    // up on the third decimal.
    char fixed[kMaxLimbs * 9 + 8];
    int n = 0;
    if (point <= 0)
        fixed[n++] = '0';
    for (int i = 0; i < point; ++i)
        fixed[n++] = i < count ? digits[i] : '0';
    fixed[n++] = '.';
    for (int i = point; i < point + 2; ++i)
        fixed[n++] = (i >= 0 && i < count) ? digits[i] : '0';
    int dropped = point + 2;
    if (dropped >= 0 && dropped < count && digits[dropped] >= '5')
        n += RoundUpDigits(fixed, n);
    fixed[n] = '\0';
    PutText(sink, fixed);
}

} // namespace

HRESULT FormatBounded(char* destination, unsigned int capacity, const char* format, ...)
{
    if (capacity == 0 || capacity > 2147483647u)
        return E_INVALIDARG;

    Sink sink = {destination, capacity - 1, 0, false};
    va_list args;
    va_start(args, format);
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            PutChar(&sink, *p);
            continue;
        }
        if (p[1] == 's') {
            const char* text = va_arg(args, const char*);
            PutText(&sink, text ? text : "(null)");
            p += 1;
        } else if (p[1] == 'd' || p[1] == 'u') {
            PutDecimal(&sink, va_arg(args, unsigned int), p[1] == 'd', 0);
            p += 1;
        } else if (p[1] == '2' && p[2] == 'd') {
            PutDecimal(&sink, va_arg(args, unsigned int), true, 2);
            p += 2;
        } else if (p[1] == '0' && p[2] == '4' && p[3] == 'x') {
            PutHex(&sink, va_arg(args, unsigned int), 4, "0123456789abcdef");
            p += 3;
        } else if (p[1] == '0' && p[2] == '8' && p[3] == 'X') {
            PutHex(&sink, va_arg(args, unsigned int), 8, "0123456789ABCDEF");
            p += 3;
        } else if (p[1] == '.' && p[2] == '2' && p[3] == 'f') {
            PutFixed2(&sink, va_arg(args, double));
            p += 3;
        } else if (p[1] == '%') {
            PutChar(&sink, '%');
            p += 1;
        } else {
            // Not a conversion of ours: the percent sign stands as written.
            PutChar(&sink, '%');
        }
    }
    va_end(args);

    destination[sink.length] = '\0';
    return sink.cut ? STRSAFE_E_INSUFFICIENT_BUFFER : S_OK;
}
