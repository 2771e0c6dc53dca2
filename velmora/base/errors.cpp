/*
 * Records raw return addresses when an Error is made and turns them into names only when stack()
 * is called. The helpers below accept exceptions of other types too: given an exception_ptr, they
 * rethrow it to learn what it holds. error_report joins the stack, type name and message into one
 * text.
 */
#include "velmora/base/errors.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace velmora {
namespace {

std::string demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    // Names that are not mangled, such as main, fail to demangle and come back unchanged. The
    // buffer comes from malloc, hence std::free.
    return (status == 0 && out) ? std::string(out.get()) : std::string(name);
}

std::vector<void*> capture_frames() {
    void* frames[48];
    // Frames come innermost first and stop at 48, so a deeper stack loses its outermost calls.
    int n = ::backtrace(frames, 48);
    // Skip this function and the Error constructor.
    return n > 2 ? std::vector<void*>(frames + 2, frames + n) : std::vector<void*>();
}

}  // namespace

Error::Error(const QString& message) : std::runtime_error(message.toStdString()), _frames(capture_frames()) {}
Error::Error(const std::string& message) : std::runtime_error(message), _frames(capture_frames()) {}

// "binary(_ZN3foo3barEv+0x12) [0x...]" -> "  at foo::bar()" where the symbol is known, else
// "binary(+0x12) [0x...]" -> "  at binary": no address, since addresses move from run to run and
// the same error must read the same every time.
std::string Error::stack() const {
    if (_frames.empty()) return {};
    // The pointers and their strings are one malloc block, so freeing the array frees it all.
    std::unique_ptr<char*, void (*)(void*)> symbols(::backtrace_symbols(_frames.data(), int(_frames.size())), std::free);
    if (!symbols) return {};
    std::string out = "Traceback (most recent call last):\n";
    for (int i = int(_frames.size()) - 1; i >= 0; --i) {  // outermost call first
        std::string line = symbols.get()[i];
        auto open = line.find('(');
        auto plus = line.find('+', open == std::string::npos ? 0 : open);
        std::string where = "??";
        // A name needs at least one character between "(" and "+". In "app(+0x12)" the plus
        // follows directly, so the module name is used instead.
        if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
            where = demangle(line.substr(open + 1, plus - open - 1).c_str());
        } else if (open != std::string::npos && open > 0) {
            std::string module = line.substr(0, open);
            // Keeps only what follows the last slash: "/opt/x/app" becomes "app".
            auto slash = module.find_last_of('/');
            where = slash == std::string::npos ? module : module.substr(slash + 1);
        }
        out += "  at " + where + "\n";
    }
    return out;
}

DatabaseError::DatabaseError(const QString& message, int code, int extended_code)
    : Error(message), _code(code), _extended(extended_code) {}

QString error_type_name(const std::exception& e) {
    // The program's errors name themselves through the virtual type_name(); for others typeid
    // gives the dynamic type, so a std::bad_alloc passed as std::exception still reads
    // "std::bad_alloc".
    if (auto* ours = dynamic_cast<const Error*>(&e)) return QString::fromLatin1(ours->type_name());
    return QString::fromStdString(demangle(typeid(e).name()));
}

QString error_type_name(std::exception_ptr e) {
    try {
        // Rethrowing a null pointer is undefined, so null skips this and reaches the last return.
        if (e) std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return error_type_name(ex);
    } catch (...) {
        return QStringLiteral("UnknownError");
    }
    return QStringLiteral("UnknownError");
}

QString error_message(std::exception_ptr e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        // Matches the UTF-8 that Error's constructor stores through toStdString().
        return QString::fromUtf8(ex.what());
    } catch (...) {
        return QString();
    }
    return QString();
}

QString error_report(std::exception_ptr e) {
    QString stack;
    try {
        if (e) std::rethrow_exception(e);
    } catch (const Error& ex) {
        stack = QString::fromStdString(ex.stack());
    } catch (...) {
        // Other errors carry no stack: the report starts at their type.
    }
    // The pointer is rethrown by each helper in turn. A null one gives "UnknownError: " and a line
    // end, with no stack.
    return stack + error_type_name(e) + QStringLiteral(": ") + error_message(e) + QLatin1Char('\n');
}

}  // namespace velmora
