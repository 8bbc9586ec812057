/*
 * Reads and sets the owners and access lists of files and folders, and hashes bytes with the
 * system's CNG provider. OnlyAdministratorsWrite tests a descriptor's owner and every allowing
 * entry against the identities that Trusted accepts. The handle and path variants fetch a
 * descriptor and pass it through that same test. ProtectFolder parses SDDL through
 * SecurityDescriptor and writes only its access list to the folder. Sha256Hex resolves the bcrypt
 * functions once through Cng and formats the digest with HexDigits.
 */
#include "app/system/security.h"

#include <aclapi.h>
#include <bcrypt.h>
#include <sddl.h>

#include <vector>

#include "app/system/file_handle.h"
#include "draw/system_library.h"

namespace {

// Rights that let a holder change what the object holds or who may: write, append, extended
// attributes and attributes, delete it or what a folder holds, its access list and owner.
constexpr ACCESS_MASK kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_DELETE_CHILD |
                                     FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                     GENERIC_ALL | MAXIMUM_ALLOWED;

// This process's user: Wine names it the owner of every file, and on Windows it is the
// administrator who runs the program.
std::vector<BYTE> OwnUser() {
  HANDLE token = nullptr;
  std::vector<BYTE> buffer;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return buffer;
  FileHandle closer(token);  // a token closes like a file's handle
  DWORD size = 0;
  // The first call passes no buffer only to learn the size needed, so its failure is expected.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  buffer.resize(size);
  // An empty result means the user could not be read; Trusted then matches no own user.
  if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) buffer.clear();
  return buffer;
}

bool Trusted(PSID sid) {
  // A missing or malformed identity never passes.
  if (!sid || !IsValidSid(sid)) return false;
  if (IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
      IsWellKnownSid(sid, WinCreatorOwnerSid)) {
    return true;  // the creator's entry gives a creator rights only on what it may create
  }
  // The system's installer service, which owns the program folder's own files.
  PSID installer = nullptr;
  if (ConvertStringSidToSidW(L"S-1-5-80-956008885-3418522649-1831038044-1850463069-2285186217", &installer)) {
    bool same = EqualSid(sid, installer) != 0;
    LocalFree(installer);
    if (same) return true;
  }
  // The process's own user is checked last. An unreadable token gives an empty buffer, which
  // matches nothing.
  std::vector<BYTE> user = OwnUser();
  return !user.empty() && EqualSid(sid, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid);
}

}  // namespace

SecurityDescriptor::SecurityDescriptor(const wchar_t* sddl) {
  // On failure descriptor_ is set back to null, so valid() reports false and attributes() returns
  // nullptr, and a Create call then uses default security.
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor_, nullptr)) {
    descriptor_ = nullptr;
  }
  attributes_.nLength = sizeof(attributes_);
  attributes_.lpSecurityDescriptor = descriptor_;
  attributes_.bInheritHandle = FALSE;
}

SecurityDescriptor::~SecurityDescriptor() {
  if (descriptor_) LocalFree(descriptor_);
}

bool OnlyAdministratorsWrite(PSECURITY_DESCRIPTOR descriptor) {
  if (!descriptor || !IsValidSecurityDescriptor(descriptor)) return false;
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  // An owner can rewrite the access list whatever it says, so the owner must pass the same
  // identity test as any writer.
  if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || !Trusted(owner)) return false;
  BOOL present = FALSE;
  PACL list = nullptr;
  // No list, or a null one, grants everyone everything, so both are refused. A present list with
  // zero entries passes the loop below, since it grants nothing.
  if (!GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) || !present || !list) return false;
  for (DWORD index = 0; index < list->AceCount; ++index) {
    void* entry = nullptr;
    if (!GetAce(list, index, &entry)) return false;
    auto* header = static_cast<ACE_HEADER*>(entry);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
      if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;  // a denial gives nobody anything
      return false;  // a kind this check does not read: not trusted
    }
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    // Only entries granting some right in kWriteRights matter. The users' 0x1200a9 entry of
    // kProgramFolderAccess shares no bit with kWriteRights and passes for any identity. The
    // entry's SID begins at SidStart, inside the entry itself.
    if ((allowed->Mask & kWriteRights) && !Trusted(reinterpret_cast<PSID>(&allowed->SidStart))) return false;
  }
  return true;
}

bool HandleOnlyAdministratorsWrite(HANDLE handle) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // GetSecurityInfo returns its Win32 error directly and allocates the descriptor, which must be
  // freed with LocalFree even when the test fails.
  DWORD status = GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                 nullptr, nullptr, nullptr, nullptr, &descriptor);
  bool only = status == ERROR_SUCCESS && OnlyAdministratorsWrite(descriptor);
  if (descriptor) LocalFree(descriptor);
  return only;
}

bool PathOnlyAdministratorsWrite(const std::wstring& path) {
  // Only READ_CONTROL is asked for. The broad sharing lets the check open an object that others
  // hold open, and FILE_FLAG_OPEN_REPARSE_POINT makes a link's own descriptor the one read.
  FileHandle object(CreateFileW(path.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                nullptr));
  return object.valid() && HandleOnlyAdministratorsWrite(object.get());
}

bool ProtectFolder(const std::wstring& path, const wchar_t* sddl) {
  SecurityDescriptor wanted(sddl);
  BOOL present = FALSE, defaulted = FALSE;
  PACL list = nullptr;
  // The list comes from the parsed SDDL before the folder is opened, so bad text fails without
  // touching the folder.
  if (!wanted.valid() || !GetSecurityDescriptorDacl(wanted.get(), &present, &list, &defaulted)) return false;
  // WRITE_DAC is needed to replace the list. Leaving out FILE_SHARE_DELETE keeps the folder from
  // being renamed or deleted while this handle is open.
  FileHandle folder(CreateFileW(path.c_str(), READ_CONTROL | WRITE_DAC, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!folder.valid()) return false;
  // PROTECTED_DACL_SECURITY_INFORMATION cuts inheritance from the parent. Owner and group are left
  // as they are.
  DWORD status = SetSecurityInfo(folder.get(), SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                 list, nullptr);
  // SetSecurityInfo returns its error rather than setting it, so it is copied to the last error
  // for the caller.
  SetLastError(status);
  return status == ERROR_SUCCESS;
}

std::wstring DescriptorText(PSECURITY_DESCRIPTOR descriptor) {
  LPWSTR text = nullptr;
  if (!descriptor || !ConvertSecurityDescriptorToStringSecurityDescriptorW(
                         descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text,
                         nullptr)) {
    return std::wstring();
  }
  // Copied into a std::wstring before LocalFree releases the system's buffer.
  std::wstring copy = text;
  LocalFree(text);
  return copy;
}

namespace {

// CNG's hashing calls, loaded from the system folder on first use: a bcrypt.dll planted
// beside the installer (in a downloads folder) is never loaded.
struct HashFunctions {
  decltype(&BCryptOpenAlgorithmProvider) open = nullptr;
  decltype(&BCryptCreateHash) create = nullptr;
  decltype(&BCryptHashData) data = nullptr;
  decltype(&BCryptFinishHash) finish = nullptr;
  decltype(&BCryptDestroyHash) destroy = nullptr;
  decltype(&BCryptCloseAlgorithmProvider) close = nullptr;
  bool loaded() const { return open && create && data && finish && destroy && close; }
};

const HashFunctions& Cng() {
  // The library is loaded and resolved once, on the first hash. A failed load or lookup leaves
  // pointers null, so loaded() stays false for the rest of the process.
  static const HashFunctions functions = [] {
    HashFunctions loaded;
    if (HMODULE module = LoadSystemLibrary(L"bcrypt.dll")) {
      ResolveFunction(module, "BCryptOpenAlgorithmProvider", loaded.open);
      ResolveFunction(module, "BCryptCreateHash", loaded.create);
      ResolveFunction(module, "BCryptHashData", loaded.data);
      ResolveFunction(module, "BCryptFinishHash", loaded.finish);
      ResolveFunction(module, "BCryptDestroyHash", loaded.destroy);
      ResolveFunction(module, "BCryptCloseAlgorithmProvider", loaded.close);
    }
    return loaded;
  }();
  return functions;
}

}  // namespace

std::optional<std::string> Sha256Hex(const std::string& bytes) {
  const HashFunctions& cng = Cng();
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  // A negative NTSTATUS is a failure.
  if (!cng.loaded() || cng.open(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0) return std::nullopt;
  BCRYPT_HASH_HANDLE hash = nullptr;
  unsigned char digest[32] = {};
  // The three steps run in order and stop at the first failure. A hash that was created is still
  // destroyed below.
  bool done = cng.create(algorithm, &hash, nullptr, 0, nullptr, 0, 0) >= 0 &&
              cng.data(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())), static_cast<ULONG>(bytes.size()),
                       0) >= 0 &&
              cng.finish(hash, digest, sizeof(digest), 0) >= 0;
  if (hash) cng.destroy(hash);
  // The provider is closed whether or not hashing worked, since opening it succeeded to reach
  // here.
  cng.close(algorithm, 0);
  if (!done) return std::nullopt;
  // The 32 digest bytes become 64 hex digits.
  return HexDigits(std::string(reinterpret_cast<const char*>(digest), sizeof(digest)));
}

std::string HexDigits(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : bytes) {
    // High nibble first: the byte 0x3f gives "3f".
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}
