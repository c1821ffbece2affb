// Program-wide constant texts: argument placeholders, version and display name.
#pragma once

#include <QLatin1StringView>
#include <QStringView>

namespace Kestrune {

inline constexpr QLatin1StringView placeholderFilePath{"<FilePath>"};
inline constexpr QLatin1StringView placeholderImgWidth{"<ImgWidth>"};
inline constexpr QLatin1StringView placeholderImgHeight{"<ImgHeight>"};
inline constexpr QLatin1StringView placeholderLatitude{"<Latitude>"};
inline constexpr QLatin1StringView placeholderLongitude{"<Longitude>"};
inline constexpr QLatin1StringView placeholderScreenInd{"<ScreenInd>"};
inline constexpr QLatin1StringView placeholderScreenX{"<ScreenX>"};
inline constexpr QLatin1StringView placeholderScreenY{"<ScreenY>"};
inline constexpr QLatin1StringView placeholderScreenWidth{"<ScreenWidth>"};
inline constexpr QLatin1StringView placeholderScreenHeight{"<ScreenHeight>"};

inline constexpr QLatin1StringView version{"1.0.0"};
inline constexpr QLatin1StringView displayName{"Kestrune"};

// While a batch runs, every file of it carries this suffix after its old name.
inline constexpr QLatin1StringView temporarySuffix{".KestruneTmp"};

// A name an interrupted batch left behind: a name followed by the temporary suffix. Such
// a file is no file of the user's until the batch is finished or rolled back.
inline bool isLeftoverName(QStringView name)
{
    return name.size() > temporarySuffix.size() && name.endsWith(temporarySuffix);
}

} // namespace Kestrune
