// The language blobs as files of the build folder (SLN_LANGUAGE_DATA_DIR overrides the folder).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "language/language_data.h"

#ifndef SLN_LANGUAGE_DATA_DIR
#define SLN_LANGUAGE_DATA_DIR "."
#endif

namespace sln {
namespace {

// The file's bytes in a buffer that is never freed (views point into it for the process's life).
LanguageBlob readBlob(const std::string& dir, const char* name) {
  LanguageBlob blob;
  std::string path = dir + "/" + name;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return blob;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    long size = std::ftell(f);
    if (size > 0 && std::fseek(f, 0, SEEK_SET) == 0) {
      auto* buffer = static_cast<uint8_t*>(std::malloc(size_t(size)));
      if (buffer && std::fread(buffer, 1, size_t(size), f) == size_t(size)) {
        blob.data = buffer;
        blob.size = size_t(size);
      } else {
        std::free(buffer);
      }
    }
  }
  std::fclose(f);
  return blob;
}

}  // namespace

LanguageBlobs findLanguageBlobs() {
  const char* env = std::getenv("SLN_LANGUAGE_DATA_DIR");
  std::string dir = env && *env ? env : SLN_LANGUAGE_DATA_DIR;
  return {readBlob(dir, "lexicon.vnl2"), readBlob(dir, "english.sle1"), readBlob(dir, "model.vnm1")};
}

}  // namespace sln
