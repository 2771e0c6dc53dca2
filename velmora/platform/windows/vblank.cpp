/*
 * Supplies the operations that a clock following the screen's refresh runs on. On Windows a window
 * leads to its monitor, the monitor's device name to a device context, and that to an adapter
 * handle with a video source, which can be waited on until it is closed. The system functions are
 * looked up once and shared by these steps, and a missing one shows up as an error only when a
 * step needs it. On other systems the table finds no monitor and opens nothing.
 */
#include "velmora/platform/windows/vblank.h"

#include <chrono>
#include <thread>

#ifdef Q_OS_WIN
#include "velmora/base/errors.h"

#include <windows.h>
#endif

namespace velmora::platform {
namespace {

// The records the adapter calls take by address, in the system's 64-bit layout (natural
// alignment, no gaps between the fields used here).
struct MonitorInfoEx {
    quint32 cbSize;
    qint32 rcMonitor[4];
    qint32 rcWork[4];
    quint32 dwFlags;
    char16_t szDevice[32];
};
// Two 32-bit halves keep the alignment at 4, so this fits at offset 12 of OpenAdapterFromHdc; a
// single 64-bit integer would be pushed to 16 and shift the field after it.
struct Luid {
    quint32 LowPart;
    qint32 HighPart;
};
struct OpenAdapterFromHdc {
    void* hDc;
    quint32 hAdapter;
    Luid AdapterLuid;
    quint32 VidPnSourceId;
};
struct WaitForVBlank {
    quint32 hAdapter;
    quint32 hDevice;
    quint32 VidPnSourceId;
};
struct CloseAdapter {
    quint32 hAdapter;
};
// 4 + 16 + 16 + 4 + 64 bytes. The system reads and writes these records by offset, so a changed
// field has to stop the build here.
static_assert(sizeof(MonitorInfoEx) == 104);
static_assert(sizeof(WaitForVBlank) == 12);
static_assert(sizeof(CloseAdapter) == 4);
// 8 + 4 + 8 + 4 bytes. With 32-bit pointers the record is shorter, so the check applies to 64-bit
// builds only.
static_assert(sizeof(void*) != 8 || sizeof(OpenAdapterFromHdc) == 24);

// The system's flag for "the nearest monitor" when a window lies on none.
constexpr quint32 NEAREST_MONITOR = 2;

// A failed wait can return at once, so a loop that retries without this pause would spin.
void pause_after_failure() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

#ifdef Q_OS_WIN

// The system functions, looked up by name once; a missing one raises OSError at each use.
struct Api {
    using MonitorFromWindowFn = void*(WINAPI*)(void*, quint32);
    using GetMonitorInfoFn = BOOL(WINAPI*)(void*, MonitorInfoEx*);
    using CreateDCFn = void*(WINAPI*)(const wchar_t*, const wchar_t*, const wchar_t*, const void*);
    using DeleteDCFn = BOOL(WINAPI*)(void*);
    using OpenAdapterFn = LONG(APIENTRY*)(OpenAdapterFromHdc*);
    using WaitFn = LONG(APIENTRY*)(const WaitForVBlank*);
    using CloseFn = LONG(APIENTRY*)(const CloseAdapter*);

    MonitorFromWindowFn monitor_from_window = nullptr;
    GetMonitorInfoFn get_monitor_info = nullptr;
    CreateDCFn create_dc = nullptr;
    DeleteDCFn delete_dc = nullptr;
    OpenAdapterFn open_adapter = nullptr;
    WaitFn wait = nullptr;
    CloseFn close = nullptr;
};

template <class F>
void bind(HMODULE lib, const char* name, F& out) {
    // A missing library or function leaves the pointer null; need turns that into an error later.
    FARPROC p = lib ? ::GetProcAddress(lib, name) : nullptr;
    if (p) out = reinterpret_cast<F>(reinterpret_cast<void*>(p));
}

const Api& api() {
    // The static is filled once, even when several threads arrive together. The libraries are
    // never freed, so the pointers stay valid as long as the process runs.
    static const Api a = [] {
        Api r;
        HMODULE user32 = ::LoadLibraryW(L"user32.dll");
        HMODULE gdi32 = ::LoadLibraryW(L"gdi32.dll");
        bind(user32, "MonitorFromWindow", r.monitor_from_window);
        bind(user32, "GetMonitorInfoW", r.get_monitor_info);
        bind(gdi32, "CreateDCW", r.create_dc);
        bind(gdi32, "DeleteDC", r.delete_dc);
        bind(gdi32, "D3DKMTOpenAdapterFromHdc", r.open_adapter);
        bind(gdi32, "D3DKMTWaitForVerticalBlankEvent", r.wait);
        bind(gdi32, "D3DKMTCloseAdapter", r.close);
        return r;
    }();
    return a;
}

// Passes a bound function through, or throws OSError with its name when bind found none.
template <class F>
F need(F f, const char* name) {
    if (!f) throw OSError(QStringLiteral("%1 is not available on this system").arg(QLatin1String(name)));
    return f;
}

quintptr win_monitor_of(quintptr window) {
    auto f = need(api().monitor_from_window, "MonitorFromWindow");
    return quintptr(f(reinterpret_cast<void*>(window), NEAREST_MONITOR));
}

std::optional<VBlankAdapter> win_open(quintptr monitor) {
    const Api& a = api();
    auto get_info = need(a.get_monitor_info, "GetMonitorInfoW");
    auto create_dc = need(a.create_dc, "CreateDCW");
    auto delete_dc = need(a.delete_dc, "DeleteDC");
    auto open_adapter = need(a.open_adapter, "D3DKMTOpenAdapterFromHdc");
    // Waiting and closing are not done here, but are checked first so that no adapter is opened
    // that could not be waited on or closed afterwards.
    need(a.wait, "D3DKMTWaitForVerticalBlankEvent");
    need(a.close, "D3DKMTCloseAdapter");

    MonitorInfoEx info{};
    // Has to be set before the call: the system tells from the size that the device name is wanted
    // as well.
    info.cbSize = sizeof(MonitorInfoEx);
    if (!get_info(reinterpret_cast<void*>(monitor), &info)) return std::nullopt;
    info.szDevice[31] = 0;
    void* dc = create_dc(reinterpret_cast<const wchar_t*>(info.szDevice), nullptr, nullptr, nullptr);
    if (!dc) return std::nullopt;
    OpenAdapterFromHdc open{};
    open.hDc = dc;
    LONG status = open_adapter(&open);
    // The device context serves only to open the adapter. It is deleted before the status is
    // looked at, so success and failure both release it.
    delete_dc(dc);
    if (status != 0) return std::nullopt;
    return VBlankAdapter{open.hAdapter, open.VidPnSourceId, QString::fromUtf16(info.szDevice)};
}

qint32 win_wait(const VBlankAdapter& adapter) {
    // The 0 is hDevice: the wait names the adapter and its source, but no device.
    WaitForVBlank w{adapter.adapter, 0, adapter.source};
    return qint32(need(api().wait, "D3DKMTWaitForVerticalBlankEvent")(&w));
}

void win_close(const VBlankAdapter& adapter) {
    CloseAdapter c{adapter.adapter};
    need(api().close, "D3DKMTCloseAdapter")(&c);
}

#endif

}  // namespace

const VBlankOps& vblank_ops() {
#ifdef Q_OS_WIN
    // The initialisers go by position and must follow the field order of VBlankOps: monitor_of,
    // open, wait, close, pause.
    static const VBlankOps ops{win_monitor_of, win_open, win_wait, win_close, pause_after_failure};
#else
    // No refresh clock here: no window is ever on a monitor the clock could follow.
    static const VBlankOps ops{
        [](quintptr) -> quintptr { return 0; },
        [](quintptr) -> std::optional<VBlankAdapter> { return std::nullopt; },
        [](const VBlankAdapter&) -> qint32 { return -1; },
        [](const VBlankAdapter&) {},
        pause_after_failure,
    };
#endif
    return ops;
}

}  // namespace velmora::platform
