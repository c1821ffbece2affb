// The installation: this build installed into a temporary prefix has the desktop layout,
// the installed program's folder leads to its pictures and its help, and the menu entry
// and the AppStream description pass their validators.
#include "common/helppage.h"
#include "core/appdir.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

const QString appId = QStringLiteral("org.ostrelund.Kestrune");
const QStringList pictures{"icon-folder.tif", "icon-refresh.tif", "icon-slideshow.tif", "logo.jpg",
                           "icon-image.jpg",  "icon-audio.jpg",   "icon-video.jpg",     "icon-default.jpg"};

// The text a symbolic link holds: a relative link keeps working wherever the prefix goes.
QString linkText(const QString &path)
{
    char text[4096];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), text, sizeof text);
    return length < 0 ? QString() : QFile::decodeName(QByteArray(text, int(length)));
}

// Runs a program to its end; the output when it failed, empty text when it succeeded.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return program + QStringLiteral(": ") + process.errorString();
    const QString output = QString::fromLocal8Bit(process.readAll());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return output.isEmpty() ? program + QStringLiteral(" failed") : output;
    return {};
}

} // namespace

class tst_Install : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void layout_data();
    void layout();
    void programFindsPicturesAndHelp();
    void validators_data();
    void validators();

private:
    QTemporaryDir m_prefix;
    QString path(const QString &relative) const { return m_prefix.filePath(relative); }
};

void tst_Install::initTestCase()
{
    QVERIFY(m_prefix.isValid());
    const QString failure = run(QStringLiteral(CMAKE_COMMAND),
                                {"--install", QStringLiteral(KESTRUNE_BUILD_DIR), "--prefix", m_prefix.path()});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void tst_Install::cleanup()
{
    setAppDirForTesting({});
}

void tst_Install::layout_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("linkTarget"); // the link's own text, for a symbolic link
    QTest::addColumn<int>("iconSize");       // the picture's width and height, for an icon

    QTest::newRow("link in bin") << "bin/kestrune" << "../lib/kestrune/kestrune" << 0;
    QTest::newRow("program") << "lib/kestrune/kestrune" << "" << 0;
    QTest::newRow("command-line program") << "bin/kestrune-rename" << "" << 0;
    QTest::newRow("its manual page") << "share/man/man1/kestrune-rename.1" << "" << 0;
    for (const QString &picture : pictures)
        QTest::newRow(qPrintable(picture)) << "lib/kestrune/" + picture << "" << 0;
    QTest::newRow("help contents") << "share/kestrune/help/index.html" << "" << 0;
    QTest::newRow("desktop entry") << "share/applications/" + appId + ".desktop" << "" << 0;
    QTest::newRow("metainfo") << "share/metainfo/" + appId + ".metainfo.xml" << "" << 0;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString file = QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(appId);
        QTest::newRow(qPrintable(file)) << file << "" << size;
    }
}

void tst_Install::layout()
{
    QFETCH(QString, file);
    QFETCH(QString, linkTarget);
    QFETCH(int, iconSize);
    const QFileInfo info(path(file));
    QVERIFY2(info.exists(), qPrintable(file));
    QCOMPARE(info.isSymLink(), !linkTarget.isEmpty());
    if (!linkTarget.isEmpty()) {
        QCOMPARE(linkText(info.filePath()), linkTarget);
        QCOMPARE(QFileInfo(info.symLinkTarget()).canonicalFilePath(),
                 QFileInfo(path("lib/kestrune/kestrune")).canonicalFilePath());
        QVERIFY(info.isExecutable());
    }
    if (file.endsWith(QLatin1StringView("/kestrune")) || file.endsWith(QLatin1StringView("/kestrune-rename")))
        QVERIFY(info.isExecutable());
    if (iconSize > 0)
        QCOMPARE(QImage(info.filePath()).size(), QSize(iconSize, iconSize));
}

// Started from lib/kestrune (bin/kestrune resolves to it), the program reads its pictures
// there and opens the installed help.
void tst_Install::programFindsPicturesAndHelp()
{
    setAppDirForTesting(path("lib/kestrune"));
    for (const QString &picture : pictures)
        QVERIFY2(!QImage(appDir().filePath(picture)).isNull(), qPrintable(picture));
    QCOMPARE(localHelpFolder(), path("share/kestrune/help"));
    for (const HelpPageName &name : helpPages()) {
        const QUrl url = helpPageUrl(name.page, name.subPage, QString());
        QVERIFY2(QFileInfo(url.toLocalFile()).isFile(), qPrintable(url.toString()));
    }
}

void tst_Install::validators_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    QTest::newRow("desktop entry") << "desktop-file-validate" << QStringList{}
                                   << "share/applications/" + appId + ".desktop";
    QTest::newRow("metainfo") << "appstreamcli" << QStringList{"validate", "--no-net"}
                              << "share/metainfo/" + appId + ".metainfo.xml";
}

void tst_Install::validators()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        QSKIP(qPrintable(tool + QStringLiteral(" is not installed (scripts/deps.sh --test installs it)")));
    const QString failure = run(program, arguments << path(file));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

QTEST_MAIN(tst_Install)
#include "tst_install.moc"
