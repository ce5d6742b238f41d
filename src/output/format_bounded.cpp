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

// A number in base 10 or 16 (letters from 'a' or 'A' on), at least width
// characters wide with pad in front; a signed one (signedValue) that is
// negative gets its sign first.
void PutNumber(Sink* sink, unsigned int value, unsigned int base, int width, char pad,
               char letterA, bool signedValue)
{
    char digits[12];
    int count = 0;
    bool negative = signedValue && (int)value < 0;
    if (negative)
        value = 0u - value;
    do {
        unsigned int digit = value % base;
        digits[count++] = (char)(digit < 10 ? '0' + digit : letterA + digit - 10);
        value /= base;
    } while (value);
    if (negative)
        digits[count++] = '-';
    for (int i = count; i < width; ++i)
        PutChar(sink, pad);
    while (count)
        PutChar(sink, digits[--count]);
}

// An unsigned big integer as decimal digits (values 0 to 9), least
// significant first. Big enough for the exact value of any double: 2^1024
// has 309 digits, and 2^53 * 5^1074 (the smallest subnormal scaled to an
// integer) 767. Digit by digit, every step stays in 32 bits: no 64-bit
// arithmetic, which would pull in libgcc's routines.
const int kMaxDigits = 780;

struct BigDecimal {
    char digit[kMaxDigits];
    int count;
};

// big = big * factor + carry, for a factor and carry below 10^8.
void MultiplySmall(BigDecimal* big, unsigned int factor, unsigned int carry)
{
    for (int i = 0; i < big->count; ++i) {
        unsigned int v = (unsigned int)big->digit[i] * factor + carry;
        big->digit[i] = (char)(v % 10);
        carry = v / 10;
    }
    while (carry && big->count < kMaxDigits) {
        big->digit[big->count++] = (char)(carry % 10);
        carry /= 10;
    }
}

// Rounds half up at digit position place, on the digit below it, and
// clears every digit below it; a carry out of the top adds a digit.
void RoundAt(BigDecimal* big, int place)
{
    if (place <= 0 || place > big->count)
        return;
    bool up = big->digit[place - 1] >= 5;
    for (int i = 0; i < place; ++i)
        big->digit[i] = 0;
    for (int i = place; up; ++i) {
        if (i == big->count) {
            big->digit[big->count++] = 1;
            break;
        }
        up = big->digit[i] == 9;
        big->digit[i] = up ? 0 : (char)(big->digit[i] + 1);
    }
}

void PutFixed2(Sink* sink, double value)
{
    // The double's bits, read through a union (GCC defines that reading).
    union {
        double value;
        unsigned int word[2];
    } pun;
    pun.value = value;
    unsigned int low = pun.word[0];
    unsigned int high = pun.word[1];
    int biased = (int)((high >> 20) & 0x7FF);
    high &= 0xFFFFF;
    if (pun.word[1] >> 31)
        PutChar(sink, '-');
    if (biased == 0x7FF) {
        PutText(sink, high | low ? "nan" : "inf");
        return;
    }
    int exponent = -1074;
    if (biased) {
        high |= 1u << 20;
        exponent = biased - 1075;
    }

    // The exact value as a digit string and the position of the decimal
    // point: value = mantissa * 2^exponent = (mantissa * 5^-e) / 10^-e.
    BigDecimal big;
    big.digit[0] = 0;
    big.count = 1;
    MultiplySmall(&big, 1, high);
    MultiplySmall(&big, 65536, low >> 16);
    MultiplySmall(&big, 65536, low & 0xFFFF);
    unsigned int base = exponent < 0 ? 5 : 2;
    int fractionDigits = exponent < 0 ? -exponent : 0;
    for (int left = exponent < 0 ? -exponent : exponent; left > 0;) {
        unsigned int factor = 1;
        for (int i = 0; i < 9 && left > 0; ++i, --left)
            factor *= base;
        MultiplySmall(&big, factor, 0);
    }
    // Keep 17 significant digits, rounding half up on the first one
    // dropped; then round half up on the third decimal.
    RoundAt(&big, big.count - 17);
    RoundAt(&big, fractionDigits - 2);

    // Fixed notation with two decimals.
    int i = big.count - 1;
    if (i < fractionDigits)
        PutChar(sink, '0');
    for (; i >= fractionDigits; --i)
        PutChar(sink, (char)('0' + big.digit[i]));
    PutChar(sink, '.');
    for (i = fractionDigits - 1; i >= fractionDigits - 2; --i)
        PutChar(sink, (char)('0' + (i >= 0 && i < big.count ? big.digit[i] : 0)));
}

} // namespace

HRESULT FormatBounded(char* destination, unsigned int capacity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    HRESULT result = FormatBoundedList(destination, capacity, format, args);
    va_end(args);
    return result;
}

HRESULT FormatBoundedList(char* destination, unsigned int capacity, const char* format,
                          va_list args)
{
    if (capacity == 0 || capacity > 2147483647u)
        return E_INVALIDARG;

    Sink sink = {destination, capacity - 1, 0, false};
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
            PutNumber(&sink, va_arg(args, unsigned int), 10, 0, ' ', 'a', p[1] == 'd');
            p += 1;
        } else if (p[1] == '2' && p[2] == 'd') {
            PutNumber(&sink, va_arg(args, unsigned int), 10, 2, ' ', 'a', true);
            p += 2;
        } else if (p[1] == '0' && ((p[2] == '4' && p[3] == 'x') || (p[2] == '8' && p[3] == 'X'))) {
            PutNumber(&sink, va_arg(args, unsigned int), 16, p[2] - '0', '0', p[3] - ('x' - 'a'),
                      false);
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
    destination[sink.length] = '\0';
    return sink.cut ? STRSAFE_E_INSUFFICIENT_BUFFER : S_OK;
}
