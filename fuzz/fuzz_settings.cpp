// Any settings file, as a user with a text editor may leave it: every reader of the store.
#include "core/datepattern.h"
#include "core/settings.h"
#include "fuzz/fuzzinput.h"
#include "tests/support/testsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    isolateSettings();
    // The store makes its folder only when it first writes.
    QDir().mkpath(QFileInfo(settingsFilePath()).path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The store reads its file again when its time or size changed; each input gets a time
    // of its own, so no input is mistaken for the one before.
    static qint64 inputs = 0;
    {
        QFile file(settingsFilePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            std::abort();
        file.flush();
        const timespec times[2] = {{0, UTIME_OMIT}, {1000000000 + ++inputs, 0}};
        ::futimens(file.handle(), times);
    }
    settingsStore().sync();

    readHideStartMessage();
    const int icon = readBoundedImageIconSize();
    FUZZ_REQUIRE(icon >= minImageIconSize && icon <= maxImageIconSize);
    const int firstAndLast = readBoundedFirstAndLastImageSize();
    FUZZ_REQUIRE(firstAndLast >= minFirstAndLastImageSize && firstAndLast <= maxFirstAndLastImageSize);
    readImageIconSize();
    readFirstAndLastImageSize();

    const QStringList patterns = readDatePatterns();
    FUZZ_REQUIRE(!patterns.isEmpty() && patterns.first() == QLatin1String(kDefaultDatePattern));
    const int selected = readSelectedDatePatternIndex();
    FUZZ_REQUIRE(selected >= 0 && selected < patterns.size());
    FUZZ_REQUIRE(readSelectedDatePattern() == patterns.at(selected));

    QString name, shortcut, program, filter;
    QStringList arguments;
    for (const QString &key : readUserDefinedCommandKeys())
        readUserDefinedCommand(key, name, shortcut, program, arguments);
    for (const QString &key : readUserDefinedViewerKeys())
        readUserDefinedViewer(key, filter, program, arguments);

    // What the readers mended goes to the file before the next input replaces it.
    settingsStore().sync();
    return 0;
}
