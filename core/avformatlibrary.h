// libavformat, loaded only when a video's date is first read: most runs read none, and
// loading it with the program would cost every start.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

// The functions the video-date reader calls, of the libavformat and libavutil versions the
// program was built against.
struct AvformatLibrary
{
    decltype(&av_log_set_level) logSetLevel = nullptr;
    decltype(&av_find_input_format) findInputFormat = nullptr;
    decltype(&av_malloc) malloc = nullptr;
    decltype(&av_free) free = nullptr;
    decltype(&av_freep) freep = nullptr;
    decltype(&av_dict_set) dictSet = nullptr;
    decltype(&av_dict_get) dictGet = nullptr;
    decltype(&av_dict_free) dictFree = nullptr;
    decltype(&avio_alloc_context) ioAllocContext = nullptr;
    decltype(&avio_context_free) ioContextFree = nullptr;
    decltype(&avformat_alloc_context) allocContext = nullptr;
    decltype(&avformat_open_input) openInput = nullptr;
    decltype(&avformat_close_input) closeInput = nullptr;
};

// The sonames of the versions the program was built against ("libavformat.so.59").
const char *avformatSoname();
const char *avutilSoname();

// Loads the two libraries by these names and resolves every function; false, with library
// left as it was, when either library or any function is missing. The libraries stay loaded.
bool loadAvformatLibrary(const char *avformatName, const char *avutilName, AvformatLibrary &library);

// The installed libavformat of the built version, loaded and resolved on the first call
// (from any thread, once), its log silenced; null when it is not installed, and then video
// files other than AVI and AVCHD give no date.
const AvformatLibrary *avformatLibrary();
