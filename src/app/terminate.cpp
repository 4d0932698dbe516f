// What std::terminate does in the plug-in: it ends the game, as the runtime's default does.

#include <cstdlib>

// The runtime's default handler first writes the type of the exception, demangled, to the
// standard error, which a game has not; its demangler is the biggest part of the runtime in
// the DLL. Defining the handler here keeps the runtime's own out of the link.
namespace __gnu_cxx {
[[noreturn]] void __verbose_terminate_handler() {
    std::abort();
}
} // namespace __gnu_cxx
