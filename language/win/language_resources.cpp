// The language blobs as RT_RCDATA resources of the module that holds this code.
#include <windows.h>

#include "language/language_data.h"

namespace sln {
namespace {

// Finds the three language tables built in as raw resources and returns each as a pointer and a
// size. findLanguageBlobs gets the module handle once and passes it to findBlob for each id; a
// resource that is absent or empty comes back as a default blob.
HMODULE ownModule() {
  HMODULE module = nullptr;
  // The address of a function in this code picks the module, so a DLL gets its own handle and not
  // the host program's. The reference count is left alone, so nothing has to be freed.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ownModule), &module);
  return module;
}

LanguageBlob findBlob(HMODULE module, int id) {
  LanguageBlob blob;
  HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (info == nullptr) return blob;
  HGLOBAL handle = LoadResource(module, info);
  if (handle == nullptr) return blob;
  const void* data = LockResource(handle);
  DWORD size = SizeofResource(module, info);
  if (data == nullptr || size == 0) return blob;
  blob.data = static_cast<const uint8_t*>(data);
  blob.size = size;
  return blob;
}

}  // namespace

LanguageBlobs findLanguageBlobs() {
  HMODULE module = ownModule();
  return {findBlob(module, kLexiconResourceId), findBlob(module, kEnglishResourceId),
          findBlob(module, kModelResourceId)};
}

}  // namespace sln
