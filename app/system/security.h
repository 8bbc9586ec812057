#pragma once
// Who may write a file or folder. The installer and the uninstaller run as administrator: a
// file they act on must be one that no ordinary user could have written, so every piece of
// state they keep lives in a folder whose access list lets only SYSTEM and the
// administrators change it, and is checked to be so before it is trusted.
#include <windows.h>

#include <optional>
#include <string>

// The access list of the folder that holds a running install's journal: SYSTEM and the
// administrators have full control, nobody else has any, and nothing is inherited from the
// parent.
constexpr wchar_t kAdministratorsOnly[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
// The access list of the system's program folder, given to the product's folder: SYSTEM and
// the administrators have full control, the users may read and run, nothing is inherited.
constexpr wchar_t kProgramFolderAccess[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

// A self-relative security descriptor made from its SDDL text, freed with LocalFree.
class SecurityDescriptor {
 public:
  explicit SecurityDescriptor(const wchar_t* sddl);
  ~SecurityDescriptor();
  SecurityDescriptor(const SecurityDescriptor&) = delete;
  SecurityDescriptor& operator=(const SecurityDescriptor&) = delete;

  bool valid() const { return descriptor_ != nullptr; }
  PSECURITY_DESCRIPTOR get() const { return descriptor_; }
  // Attributes for a Create call that gives the new object this descriptor.
  SECURITY_ATTRIBUTES* attributes() { return descriptor_ ? &attributes_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_ = {};
};

// True when only SYSTEM, the administrators and this process's own user (the administrator
// running it, whom Wine names as the owner of everything) may change the object that
// `descriptor` describes: its owner is one of them, its access list is not empty (no list
// at all lets everyone in), and no entry grants anyone else a right to write, delete, or
// change the owner or the list.
bool OnlyAdministratorsWrite(PSECURITY_DESCRIPTOR descriptor);

// OnlyAdministratorsWrite for the object that `handle` (opened with READ_CONTROL) is.
bool HandleOnlyAdministratorsWrite(HANDLE handle);

// OnlyAdministratorsWrite for the file or folder at `path`, read without following a link.
bool PathOnlyAdministratorsWrite(const std::wstring& path);

// Gives the folder at `path` the access list of `sddl`, inheritance from its parent cut.
bool ProtectFolder(const std::wstring& path, const wchar_t* sddl);

// The SDDL text of a descriptor's owner and access list, for the log and for tests.
std::wstring DescriptorText(PSECURITY_DESCRIPTOR descriptor);

// `bytes` as lower-case hex digits, two a byte.
std::string HexDigits(const std::string& bytes);

// The SHA-256 of `bytes` (the system's CNG), as 64 lower-case hex digits; nothing when the
// system's provider cannot be opened.
std::optional<std::string> Sha256Hex(const std::string& bytes);
