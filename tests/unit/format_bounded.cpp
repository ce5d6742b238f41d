// FormatBounded: the StringCchPrintfA contract (capacity, cut, status) and
// the rendering of the six conversions the reports use.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "output/format_bounded.h"

namespace {

struct CapacityCase {
    unsigned int capacity;
    const char* output;  // what the buffer must hold afterwards
    HRESULT status;
};

TEST(FormatBounded, CapacityDecidesCutAndStatus)
{
    // The full output of "%s-%d" with "abcdef" and 42 is "abcdef-42", 9 characters.
    const CapacityCase cases[] = {
        {1, "", STRSAFE_E_INSUFFICIENT_BUFFER},
        {2, "a", STRSAFE_E_INSUFFICIENT_BUFFER},
        {9, "abcdef-4", STRSAFE_E_INSUFFICIENT_BUFFER},  // one over: the last character lost
        {10, "abcdef-42", S_OK},                          // exact fit
        {11, "abcdef-42", S_OK},
        {2147483647u, "abcdef-42", S_OK},
    };
    for (const CapacityCase& c : cases) {
        char buffer[64];
        memset(buffer, '#', sizeof buffer);
        HRESULT status = FormatBounded(buffer, c.capacity, "%s-%d", "abcdef", 42);
        EXPECT_EQ(status, c.status) << "capacity " << c.capacity;
        EXPECT_STREQ(buffer, c.output) << "capacity " << c.capacity;
        size_t length = strlen(c.output);
        if (length + 1 < sizeof buffer)
            EXPECT_EQ(buffer[length + 1], '#') << "wrote past the terminator, capacity " << c.capacity;
    }
}

TEST(FormatBounded, EmptyOutputFitsCapacityOne)
{
    char buffer[4] = "xyz";
    EXPECT_EQ(FormatBounded(buffer, 1, "%s", ""), S_OK);
    EXPECT_STREQ(buffer, "");
}

TEST(FormatBounded, RefusedCapacityLeavesTheDestinationUntouched)
{
    const unsigned int refused[] = {0u, 2147483648u, 4294967295u};
    for (unsigned int capacity : refused) {
        char buffer[8] = "keep me";
        EXPECT_EQ(FormatBounded(buffer, capacity, "%s", "new"), E_INVALIDARG) << capacity;
        EXPECT_STREQ(buffer, "keep me") << capacity;
    }
}

TEST(FormatBounded, RendersEveryConversion)
{
    char b[256];
    const char* nullText = nullptr;
    EXPECT_EQ(FormatBounded(b, 256, "path %s!", "C:\\x\\in_a.dll"), S_OK);
    EXPECT_STREQ(b, "path C:\\x\\in_a.dll!");

    FormatBounded(b, 256, "[%s]", nullText);
    EXPECT_STREQ(b, "[(null)]");
    FormatBounded(b, 256, "%d|%d|%d|%d", 0, 7, -42, (int)0x80000000);
    EXPECT_STREQ(b, "0|7|-42|-2147483648");
    FormatBounded(b, 256, "%d", 2147483647);
    EXPECT_STREQ(b, "2147483647");
    FormatBounded(b, 256, "[%2d][%2d][%2d][%2d]", 0, 9, 10, 100);
    EXPECT_STREQ(b, "[ 0][ 9][10][100]");
    FormatBounded(b, 256, "[%2d]", -1);
    EXPECT_STREQ(b, "[-1]");
    FormatBounded(b, 256, "%04x%04x", 0x409, 0x4B0);
    EXPECT_STREQ(b, "040904b0");
    FormatBounded(b, 256, "%04x|%04x|%04x", 0, 0xABCDE, 0xFFFF);
    EXPECT_STREQ(b, "0000|abcde|ffff");
    FormatBounded(b, 256, "%d%% (%d)", 66, 2);
    EXPECT_STREQ(b, "66% (2)");
    FormatBounded(b, 256, "%.2f GB", 3.5);
    EXPECT_STREQ(b, "3.50 GB");
    // Text arguments are never read as formats.
    FormatBounded(b, 256, "%s", "in_100%s%d.dll");
    EXPECT_STREQ(b, "in_100%s%d.dll");
}

TEST(FormatBounded, CutFallsInsideAConversion)
{
    char b[8];
    EXPECT_EQ(FormatBounded(b, 5, "%d", 123456), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_STREQ(b, "1234");
    EXPECT_EQ(FormatBounded(b, 4, "%.2f", 12.5), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_STREQ(b, "12.");
    EXPECT_EQ(FormatBounded(b, 3, "%%%%%%"), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_STREQ(b, "%%");
}

TEST(FormatBounded, FixedTwoDecimalsTakes17DigitsThenRoundsHalfUp)
{
    struct {
        double value;
        const char* expected;
    } cases[] = {
        {0.0, "0.00"},
        {3.5, "3.50"},
        {0.625, "0.63"},      // exact tie rounds up
        {1.125, "1.13"},
        {1.9993, "2.00"},
        {0.994, "0.99"},
        {0.995, "1.00"},      // 0.994999999999999995559... has the 17 digits 0.99500000000000000
        {2.675, "2.67"},      // 2.674999999999999822364... has the 17 digits 2.6749999999999998
        {0.005, "0.01"},
        {0.0049, "0.00"},
        {99.999, "100.00"},
        {1e20, "100000000000000000000.00"},
        {123456789012345678.0, "123456789012345680.00"},
        {1e-300, "0.00"},
        {4.9406564584124654e-324, "0.00"},  // the smallest subnormal
        {-1.005, "-1.00"},     // 1.004999999999999893418... has the 17 digits 1.0049999999999999
    };
    for (const auto& c : cases) {
        char b[512];
        EXPECT_EQ(FormatBounded(b, sizeof b, "%.2f", c.value), S_OK) << c.expected;
        EXPECT_STREQ(b, c.expected);
    }
}

}  // namespace

// The memory figure is n * 2^-30 for a byte count n. Its exact decimal value
// is n * 5^30 / 10^30, so the expected text comes from integer digit
// strings alone: round the digits to 17 significant ones (half up), then to
// hundredths (half up).
namespace sweep {

std::string MultiplyDigits(const std::string& a, const std::string& b)
{
    std::string product(a.size() + b.size(), 0);
    for (size_t i = a.size(); i-- > 0;) {
        int carry = 0;
        for (size_t j = b.size(); j-- > 0;) {
            int v = product[i + j + 1] + (a[i] - '0') * (b[j] - '0') + carry;
            product[i + j + 1] = (char)(v % 10);
            carry = v / 10;
        }
        product[i] = (char)(product[i] + carry);
    }
    for (char& c : product)
        c = (char)(c + '0');
    size_t first = product.find_first_not_of('0');
    return first == std::string::npos ? "0" : product.substr(first);
}

// Replaces the last `drop` digits by zeros, rounding half up on the first
// dropped one.
std::string RoundAway(std::string digits, size_t drop)
{
    if (drop == 0)
        return digits;
    bool up = digits[digits.size() - drop] >= '5';
    for (size_t i = digits.size() - drop; i < digits.size(); ++i)
        digits[i] = '0';
    for (size_t i = digits.size() - drop; up && i-- > 0;) {
        if (digits[i] == '9') {
            digits[i] = '0';
        } else {
            ++digits[i];
            up = false;
        }
    }
    return up ? "1" + digits : digits;
}

std::string ExpectedFigure(unsigned long long n)
{
    std::string exact = MultiplyDigits(std::to_string(n), "931322574615478515625");  // 5^30
    if (exact.size() > 17)
        exact = RoundAway(exact, exact.size() - 17);
    // Hundredths are the digits above 10^28.
    exact = std::string(29, '0') + exact;
    std::string hundredths = RoundAway(exact, 28);
    hundredths = hundredths.substr(0, hundredths.size() - 28);
    hundredths = hundredths.substr(hundredths.find_first_not_of('0') == std::string::npos
                                       ? hundredths.size()
                                       : hundredths.find_first_not_of('0'));
    while (hundredths.size() < 3)
        hundredths = "0" + hundredths;
    return hundredths.substr(0, hundredths.size() - 2) + "." + hundredths.substr(hundredths.size() - 2);
}

}  // namespace sweep

TEST(FormatBounded, MemoryFiguresOfEveryScaleMatchExactDecimalRounding)
{
    std::vector<unsigned long long> counts;
    const unsigned long long eighth = 1ull << 27;  // 0.125: where hundredths tie
    for (unsigned long long j = 0; j < 8192; ++j) {
        counts.push_back(j * eighth);
        counts.push_back(j * eighth + 1);
        if (j)
            counts.push_back(j * eighth - 1);
    }
    unsigned long long state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 100000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        counts.push_back((state >> 24) & ((1ull << 40) - 1));
    }
    counts.push_back((1ull << 40) - 1);
    counts.push_back(1ull << 40);

    int mismatches = 0;
    for (unsigned long long n : counts) {
        char b[64];
        FormatBounded(b, sizeof b, "%.2f", (double)n * (1.0 / 1073741824.0));
        std::string expected = sweep::ExpectedFigure(n);
        if (expected != b && ++mismatches <= 10)
            ADD_FAILURE() << n << " bytes: got " << b << ", exact rounding gives " << expected;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(FormatBounded, SweepReferenceAgreesWithHandWorkedFigures)
{
    EXPECT_EQ(sweep::ExpectedFigure(0), "0.00");
    EXPECT_EQ(sweep::ExpectedFigure(671088640ull), "0.63");     // exactly 0.625
    EXPECT_EQ(sweep::ExpectedFigure(3758096384ull), "3.50");
    EXPECT_EQ(sweep::ExpectedFigure(4284928000ull), "3.99");
    EXPECT_EQ(sweep::ExpectedFigure(2146787328ull), "2.00");    // 1.99935...
    EXPECT_EQ(sweep::ExpectedFigure(1ull << 40), "1024.00");
}
