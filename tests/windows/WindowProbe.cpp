// A helper of the Windows installer test: waits for a top-level window with the given
// caption, prints its outer rectangle ("left top width height"), asks it to close and
// waits until its program has ended. Exit status 1 when the window never came or its
// program did not end within the bounds.
#include <cstdio>
#include <cwchar>
#include <windows.h>

namespace {

// Upper bounds a loaded machine does not reach by chance: the program's start under Wine
// takes a few seconds.
constexpr int kWindowWaitMs = 120000;
constexpr DWORD kExitWaitMs = 120000;

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fwprintf(stderr, L"usage: window_probe CAPTION\n");
        return 2;
    }
    HWND window = nullptr;
    for (int waited = 0; window == nullptr && waited < kWindowWaitMs; waited += 50) {
        window = FindWindowW(nullptr, argv[1]);
        // The window counts once the program shows it.
        if (window != nullptr && !IsWindowVisible(window)) {
            window = nullptr;
        }
        if (window == nullptr) {
            Sleep(50);
        }
    }
    if (window == nullptr) {
        std::fwprintf(stderr, L"window_probe: no window \"%ls\"\n", argv[1]);
        return 1;
    }
    RECT r{};
    GetWindowRect(window, &r);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    std::fflush(stdout);
    PostMessageW(window, WM_CLOSE, 0, 0);
    const bool ended =
        process != nullptr && WaitForSingleObject(process, kExitWaitMs) == WAIT_OBJECT_0;
    if (process != nullptr) {
        CloseHandle(process);
    }
    if (!ended) {
        std::fwprintf(stderr, L"window_probe: the program did not end\n");
        return 1;
    }
    return 0;
}
