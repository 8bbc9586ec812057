// The run time's default terminate handler prints the demangled type of an escaping
// exception, which links the whole C++ demangler (about 46 KB) into the program. The
// program throws nothing of its own, so a plain abort serves and keeps the installer small.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
