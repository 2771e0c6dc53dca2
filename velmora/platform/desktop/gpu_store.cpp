/*
 * Keeps text values in a registry key under HKEY_CURRENT_USER; on other systems the factory
 * returns null. open has to succeed before read, write or remove, because they pass the stored key
 * handle on as it is, and close or the destructor gives it back. A registry call that fails
 * becomes an OSError with the system's code and text, except that read answers a missing value
 * with nothing.
 */
#include "velmora/platform/desktop/gpu_store.h"

#include "velmora/base/errors.h"

#ifdef Q_OS_WIN
#include <windows.h>
#include <vector>
#endif

namespace velmora::platform {
namespace {

#ifdef Q_OS_WIN

// The system allocates the buffer, hence LocalFree. A code without a message gives just the
// bracketed number.
QString describe(LONG code) {
    wchar_t* buf = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, DWORD(code), 0, reinterpret_cast<LPWSTR>(&buf), 0, nullptr);
    QString text = n ? QString::fromWCharArray(buf, int(n)).trimmed() : QString();
    if (buf) LocalFree(buf);
    return QStringLiteral("[WinError %1] %2").arg(code).arg(text);
}

// The pointer leads into the string's own buffer, so it holds only while s lives unchanged.
LPCWSTR wide(const QString& s) { return reinterpret_cast<LPCWSTR>(s.utf16()); }

class RegistryGpuStore : public GpuStore {
public:
    explicit RegistryGpuStore(QString key) : _path(std::move(key)) {}
    ~RegistryGpuStore() override { close(); }

    void open() override {
        LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, wide(_path), 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                                  nullptr, &_key, nullptr);
        if (rc != ERROR_SUCCESS) {
            // Null tells close that there is nothing to give back.
            _key = nullptr;
            throw OSError(describe(rc));
        }
    }

    std::optional<QString> read(const QString& name) override {
        DWORD type = 0;
        DWORD size = 0;
        // The first call fetches just the type and the size in bytes; the second fetches the data.
        LONG rc = RegQueryValueExW(_key, wide(name), nullptr, &type, nullptr, &size);
        if (rc == ERROR_FILE_NOT_FOUND) return std::nullopt;
        if (rc != ERROR_SUCCESS) throw OSError(describe(rc));
        if (type != REG_SZ && type != REG_EXPAND_SZ) return QString();
        // One spare character keeps the buffer from being empty. "abcd" stored with its terminator
        // is 10 bytes, so 6 characters are allocated, 5 are read back and the loop below chops the
        // terminator.
        std::vector<wchar_t> buf(size / sizeof(wchar_t) + 1, L'\0');
        DWORD bytes = DWORD(buf.size() * sizeof(wchar_t));
        rc = RegQueryValueExW(_key, wide(name), nullptr, &type, reinterpret_cast<LPBYTE>(buf.data()), &bytes);
        if (rc == ERROR_FILE_NOT_FOUND) return std::nullopt;
        if (rc != ERROR_SUCCESS) throw OSError(describe(rc));
        QString text = QString::fromWCharArray(buf.data(), int(bytes / sizeof(wchar_t)));
        while (text.endsWith(QChar(u'\0'))) text.chop(1);
        return text;
    }

    void write(const QString& name, const QString& text) override {
        // The size is in bytes and includes the terminator: "abc" gives (3 + 1) * 2 = 8.
        LONG rc = RegSetValueExW(_key, wide(name), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.utf16()),
                                 DWORD((text.size() + 1) * sizeof(wchar_t)));
        if (rc != ERROR_SUCCESS) throw OSError(describe(rc));
    }

    // Unlike read, this treats a missing value as an error.
    void remove(const QString& name) override {
        LONG rc = RegDeleteValueW(_key, wide(name));
        if (rc != ERROR_SUCCESS) throw OSError(describe(rc));
    }

    void close() override {
        if (_key) RegCloseKey(_key);
        _key = nullptr;
    }

private:
    QString _path;
    HKEY _key = nullptr;
};

#endif

}  // namespace

std::unique_ptr<GpuStore> system_gpu_store(const QString& key) {
#ifdef Q_OS_WIN
    return std::make_unique<RegistryGpuStore>(key);
#else
    (void)key;
    return nullptr;
#endif
}

}  // namespace velmora::platform
