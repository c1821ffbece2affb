// What the fuzz targets share: the fuzzer's bytes as a file, and the check that stops a
// run when a reader breaks its own promise.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

// A file in memory holding the bytes, so that readers taking a descriptor or a path read
// them as a file without touching the disk.
class MemoryFile
{
public:
    MemoryFile(const uint8_t *data, size_t size) : m_fd(::memfd_create("fuzz-input", MFD_CLOEXEC))
    {
        size_t done = 0;
        while (m_fd >= 0 && done < size) {
            const ssize_t written = ::write(m_fd, data + done, size - done);
            if (written <= 0)
                std::abort();
            done += size_t(written);
        }
        if (m_fd < 0 || ::lseek(m_fd, 0, SEEK_SET) != 0)
            std::abort();
    }
    ~MemoryFile() { ::close(m_fd); }
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;

    int fd() const { return m_fd; }
    // Opening this path opens the same bytes anew, from the start.
    QString path() const { return QStringLiteral("/proc/self/fd/%1").arg(m_fd); }

private:
    int m_fd;
};

// A broken promise is a finding like a crash: the fuzzer keeps the input that caused it.
#define FUZZ_REQUIRE(condition)                                                            \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            std::fprintf(stderr, "%s:%d: broken promise: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (false)

// Splits the input at the first byte sep: what comes before and what comes after (empty
// when sep is missing).
inline void splitAt(const uint8_t *data, size_t size, char sep, QByteArray &first, QByteArray &rest)
{
    const auto *at = static_cast<const uint8_t *>(std::memchr(data, sep, size));
    const size_t head = at ? size_t(at - data) : size;
    first = QByteArray(reinterpret_cast<const char *>(data), qsizetype(head));
    rest = at ? QByteArray(reinterpret_cast<const char *>(at + 1), qsizetype(size - head - 1)) : QByteArray();
}

// Reads an integer of type T from the front of bytes and removes it; 0 when too few are left.
template<typename T>
T take(QByteArray &bytes)
{
    T value{};
    if (bytes.size() >= qsizetype(sizeof value)) {
        std::memcpy(&value, bytes.constData(), sizeof value);
        bytes.remove(0, sizeof value);
    }
    return value;
}
