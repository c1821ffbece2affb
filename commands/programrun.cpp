#include "commands/programrun.h"

#include "core/filepath.h"

#include <QByteArrayList>

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace {

// Resets what the child would otherwise inherit from this process's signal set-up: the
// GUI blocks or ignores some signals (SIGPIPE among them) that a started program expects
// in their default state.
class SpawnAttributes
{
public:
    SpawnAttributes()
    {
        posix_spawnattr_init(&m_attributes);
        sigset_t all;
        sigfillset(&all);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&m_attributes, &all);
        posix_spawnattr_setsigmask(&m_attributes, &none);
        posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&m_attributes); }
    SpawnAttributes(const SpawnAttributes &) = delete;
    SpawnAttributes &operator=(const SpawnAttributes &) = delete;

    const posix_spawnattr_t *get() const { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes;
};

} // namespace

int runProgramAndWait(const QString &program, const QStringList &arguments)
{
    // The texts are turned into their exact bytes here, never through a locale codec,
    // which would replace the bytes of a name that is not UTF-8.
    QByteArrayList bytes;
    bytes.reserve(arguments.size() + 1);
    bytes << encodeFileName(program);
    for (const QString &argument : arguments)
        bytes << encodeFileName(argument);
    QList<char *> argv;
    argv.reserve(bytes.size() + 1);
    for (QByteArray &argument : bytes)
        argv << argument.data();
    argv << nullptr;

    const SpawnAttributes attributes;
    pid_t pid = 0;
    // posix_spawnp reports a failed exec (missing file, no permission) as its result.
    if (posix_spawnp(&pid, argv.first(), nullptr, attributes.get(), argv.data(), environ) != 0)
        return -2;

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -2;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return -1;
}
