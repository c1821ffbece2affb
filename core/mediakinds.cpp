#include "core/mediakinds.h"

namespace {
bool endsWithAny(QStringView name, const QStringList &extensions)
{
    for (const QString &extension : extensions) {
        if (name.endsWith(extension, Qt::CaseInsensitive))
            return true;
    }
    return false;
}
} // namespace

const QStringList &imageExtensions()
{
    // HEIF pictures (Fujifilm names them .hif) and Canon's CR3 raws stand among the others
    // in alphabetical order, keeping the first, the last and the CRW/CAP pair where they were.
    static const QStringList list{
        ".3fr", ".ari", ".arw", ".avif", ".bay", ".bmp", ".cr2", ".cr3", ".crw", ".cap", ".dcr",
        ".dcs", ".dng", ".drf.eip", ".erf", ".fff", ".gif", ".heic", ".heif", ".hif", ".iiq",
        ".jpg", ".jpeg", ".jp2", ".k25", ".kdc", ".mdc", ".mef", ".mos", ".mrw", ".nef", ".nrw",
        ".orf", ".pef", ".png", ".psd", ".ptx", ".pxn", ".R3D", ".raf", ".raw", ".rw2", ".rwl",
        ".rwz", ".sr2", ".srf", ".srw", ".tif", ".tiff", ".x3f"};
    return list;
}

const QStringList &videoExtensions()
{
    // AVCHD camcorders' transport streams come last, so the older entries keep their places.
    static const QStringList list{".3gp", ".3g2", ".avi", ".flv", ".mov", ".mkv", ".mpeg",
                                  ".mpg", ".mp4", ".ogm", ".rm", ".vob", ".wmv", ".mts", ".m2ts", ".m2t"};
    return list;
}

const QStringList &audioExtensions()
{
    static const QStringList list{".m4a", ".mp3", ".mpa", ".ra", ".wav", ".wma"};
    return list;
}

bool isImageFile(QStringView name)
{
    return endsWithAny(name, imageExtensions());
}

bool isVideoFile(QStringView name)
{
    return endsWithAny(name, videoExtensions());
}

bool isAudioFile(QStringView name)
{
    return endsWithAny(name, audioExtensions());
}
