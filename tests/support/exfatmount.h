// A small exFAT file system, loop-mounted through FUSE for the length of a test, for the
// renames that behave differently there (no RENAME_NOREPLACE, case-insensitive names,
// names it refuses). Where the machine cannot mount (no root, no loop devices, no FUSE,
// a container that forbids mounts), reason() says why and the test skips.
#pragma once

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

class ExfatMount
{
public:
    ExfatMount()
    {
        if (!m_dir.isValid()) {
            m_reason = QStringLiteral("no temporary folder for the image");
            return;
        }
        const QString image = m_dir.filePath(QStringLiteral("exfat.img"));
        m_mountPoint = m_dir.filePath(QStringLiteral("mnt"));
        QDir().mkpath(m_mountPoint);
        for (const char *tool : {"mkfs.exfat", "mount.exfat-fuse", "losetup"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool), {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}).isEmpty()) {
                m_reason = QStringLiteral("%1 is not installed (exfatprogs, exfat-fuse)").arg(QLatin1String(tool));
                return;
            }
        }
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(16 * 1024 * 1024)) {
            m_reason = QStringLiteral("cannot make the image file");
            return;
        }
        file.close();
        QString output;
        if (!run(QStringLiteral("mkfs.exfat"), {image}, &output)) {
            m_reason = QStringLiteral("mkfs.exfat failed: ") + output;
            return;
        }
        // exfat-fuse wants a block device, so the image gets a loop device of its own.
        if (!run(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), image}, &output)) {
            m_reason = QStringLiteral("no loop device: ") + output;
            return;
        }
        m_loopDevice = output.trimmed();
        if (!run(QStringLiteral("mount.exfat-fuse"), {m_loopDevice, m_mountPoint}, &output)) {
            m_reason = QStringLiteral("mounting through FUSE failed: ") + output;
            return;
        }
        m_mounted = true;
        m_root = m_mountPoint + QStringLiteral("/t");
        QDir().mkpath(m_root);
    }

    ~ExfatMount()
    {
        if (m_mounted)
            run(QStringLiteral("umount"), {m_mountPoint}, nullptr);
        if (!m_loopDevice.isEmpty())
            run(QStringLiteral("losetup"), {QStringLiteral("-d"), m_loopDevice}, nullptr);
    }
    ExfatMount(const ExfatMount &) = delete;
    ExfatMount &operator=(const ExfatMount &) = delete;

    bool isMounted() const { return m_mounted; }
    QString reason() const { return m_reason; }
    // A folder on the mounted file system.
    QString path() const { return m_root; }

private:
    static bool run(const QString &program, const QStringList &arguments, QString *output)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        const bool ran = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
                         && process.exitCode() == 0;
        if (output)
            *output = QString::fromLocal8Bit(process.readAll()).trimmed();
        return ran;
    }

    QTemporaryDir m_dir;
    QString m_mountPoint;
    QString m_root;
    QString m_loopDevice;
    QString m_reason;
    bool m_mounted = false;
};
