// A date pattern and a file name (first line and the rest): parsing, writing and the
// expressions built from the pattern's length.
#include "core/datepattern.h"
#include "core/kregex.h"
#include "fuzz/fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray patternBytes;
    QByteArray rest;
    splitAt(data, size, '\n', patternBytes, rest);
    const QString pattern = QString::fromUtf8(patternBytes);
    DateFields given;
    given.year = take<int>(rest);
    given.month = take<int>(rest);
    given.day = take<int>(rest);
    given.hour = take<int>(rest);
    given.minute = take<int>(rest);
    given.second = take<int>(rest);
    const QString name = QString::fromUtf8(rest);

    const QString written = formatDateName(pattern, given);
    FUZZ_REQUIRE(written.size() == pattern.size());
    DateFields read;
    if (parseDateName(name, pattern, read)) {
        FUZZ_REQUIRE(read.year >= 0 && read.month >= 0 && read.day >= 0 && read.hour >= 0
                     && read.minute >= 0 && read.second >= 0);
        FUZZ_REQUIRE(read.month <= 12 && read.day <= 31 && read.hour <= 23 && read.minute <= 59);
    }
    DateFields again;
    parseDateName(written, pattern, again);
    for (DatePartExpression kind : {DatePartExpression::DatePartRestExtension, DatePartExpression::AfterDatePart,
                                    DatePartExpression::DatePartOptRestExtension, DatePartExpression::Description}) {
        const QRegularExpression expression = kregex(datePartExpression(kind, int(pattern.size())));
        FUZZ_REQUIRE(expression.isValid());
        FUZZ_REQUIRE(expression.match(name).capturedStart() >= -1);
    }
    return 0;
}
