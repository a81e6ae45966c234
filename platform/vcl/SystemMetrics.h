// System colours and metrics, from one place.
//
// Metrics are the classic values at 96 dpi in logical pixels; Qt maps logical pixels to
// the screen by its device pixel ratio, and the drawing surfaces are made at that ratio.
// The caption colours come from the Qt palette (active and inactive highlight), and so
// do the 3D and text colours, so the frames fit the desktop theme. Tests (and a theme
// change) may set colours: whoever listens then hears of it (the application object tells
// every form, as the system does after a change of its colours).
#pragma once

#include "platform/vcl/Colors.h"

#include <QFont>
#include <functional>
#include <initializer_list>
#include <utility>

namespace vcl {

// GetSysColor indexes.
enum : int {
    COLOR_SCROLLBAR = 0,
    COLOR_BACKGROUND = 1,
    COLOR_ACTIVECAPTION = 2,
    COLOR_INACTIVECAPTION = 3,
    COLOR_MENU = 4,
    COLOR_WINDOW = 5,
    COLOR_WINDOWFRAME = 6,
    COLOR_MENUTEXT = 7,
    COLOR_WINDOWTEXT = 8,
    COLOR_CAPTIONTEXT = 9,
    COLOR_ACTIVEBORDER = 10,
    COLOR_INACTIVEBORDER = 11,
    COLOR_APPWORKSPACE = 12,
    COLOR_HIGHLIGHT = 13,
    COLOR_HIGHLIGHTTEXT = 14,
    COLOR_BTNFACE = 15,
    COLOR_BTNSHADOW = 16,
    COLOR_GRAYTEXT = 17,
    COLOR_BTNTEXT = 18,
    COLOR_INACTIVECAPTIONTEXT = 19,
    COLOR_BTNHIGHLIGHT = 20,
    COLOR_3DDKSHADOW = 21,
    COLOR_3DLIGHT = 22,
    COLOR_INFOTEXT = 23,
    COLOR_INFOBK = 24,
    COLOR_ENDCOLORS = 25,
};

// GetSystemMetrics indexes.
enum : int {
    SM_CXSCREEN = 0,
    SM_CYSCREEN = 1,
    SM_CYCAPTION = 4,
    SM_CXBORDER = 5,
    SM_CYBORDER = 6,
    SM_CXDLGFRAME = 7,
    SM_CYDLGFRAME = 8,
    SM_CXICON = 11,
    SM_CYICON = 12,
    SM_CYMENU = 15,
    SM_CXMIN = 28,
    SM_CYMIN = 29,
    SM_CXSIZE = 30,
    SM_CYSIZE = 31,
    SM_CXFRAME = 32,
    SM_CYFRAME = 33,
    SM_CXMINTRACK = 34,
    SM_CYMINTRACK = 35,
    SM_CXSMICON = 49,
    SM_CYSMICON = 50,
    SM_CYSMCAPTION = 51,
};

// The system's colour for an index (a classic grey for an unknown one).
TColor GetSysColor(int index);
QColor GetSysQColor(int index);
// Called after the system colours changed, once the new colours can be read.
using TSysColorsListener = std::function<void()>;
// The one listener (none by default); returns the listener it replaces.
TSysColorsListener SetSysColorsListener(TSysColorsListener listener);

// Sets colours as SetSysColors does, then tells the listener.
void SetSysColors(std::initializer_list<std::pair<int, TColor>> colors);
// Back to the colours of the Qt palette and the classic scheme; tells the listener.
void ResetSysColors();
// Re-reads the palette after a palette or theme change, then tells the listener.
void SystemColorsChanged();

// A metric for an index (0 for an unknown one), in logical pixels.
int GetSystemMetrics(int index);

// The fonts of the non-client area (SystemParametersInfo with SPI_GETNONCLIENTMETRICS).
struct TNonClientMetrics {
    QFont CaptionFont;   // the desktop's window-title font
    QFont SmCaptionFont; // the same for tool windows' small captions
    QFont MenuFont;
};
// False when the metrics are not available (then out is untouched).
bool GetNonClientMetrics(TNonClientMetrics& out);
// For tests: false makes GetNonClientMetrics fail, true brings the desktop's fonts back.
void SetNonClientMetricsAvailable(bool available);

} // namespace vcl
