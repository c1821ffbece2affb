// Loading libavformat with dlopen, the versions the headers name.
#include "core/avformatlibrary.h"

#include <QtGlobal>

#include <mutex>

#include <dlfcn.h>

namespace {

#define KESTRUNE_STRING(x) #x
#define KESTRUNE_SONAME(name, major) "lib" name ".so." KESTRUNE_STRING(major)

template<typename Function>
bool resolve(void *handle, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    return function != nullptr;
}

} // namespace

const char *avformatSoname()
{
    return KESTRUNE_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR);
}

const char *avutilSoname()
{
    return KESTRUNE_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR);
}

bool loadAvformatLibrary(const char *avformatName, const char *avutilName, AvformatLibrary &library)
{
    void *util = ::dlopen(avutilName, RTLD_NOW | RTLD_LOCAL);
    if (!util)
        return false;
    void *format = ::dlopen(avformatName, RTLD_NOW | RTLD_LOCAL);
    if (!format) {
        ::dlclose(util);
        return false;
    }
    AvformatLibrary found;
    const bool complete = resolve(util, "av_log_set_level", found.logSetLevel) && resolve(util, "av_malloc", found.malloc)
        && resolve(util, "av_free", found.free) && resolve(util, "av_freep", found.freep)
        && resolve(util, "av_dict_set", found.dictSet) && resolve(util, "av_dict_get", found.dictGet)
        && resolve(util, "av_dict_free", found.dictFree)
        && resolve(format, "av_find_input_format", found.findInputFormat)
        && resolve(format, "avio_alloc_context", found.ioAllocContext)
        && resolve(format, "avio_context_free", found.ioContextFree)
        && resolve(format, "avformat_alloc_context", found.allocContext)
        && resolve(format, "avformat_open_input", found.openInput)
        && resolve(format, "avformat_close_input", found.closeInput);
    if (!complete) {
        ::dlclose(format);
        ::dlclose(util);
        return false;
    }
    library = found;
    return true;
}

const AvformatLibrary *avformatLibrary()
{
    static AvformatLibrary library;
    static bool loaded = false;
    static std::once_flag once;
    std::call_once(once, [] {
        loaded = loadAvformatLibrary(avformatSoname(), avutilSoname(), library);
        if (loaded)
            library.logSetLevel(AV_LOG_QUIET);
        else
            qWarning("Kestrune: %s is not installed; videos other than AVI and AVCHD give no capture date",
                     avformatSoname());
    });
    return loaded ? &library : nullptr;
}
