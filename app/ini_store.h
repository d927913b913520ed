// The portable copy's "settings.ini": an ordered table of typed values and its exact text form.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace sln::app {

enum class IniType : uint32_t { Dword = 0, Qword = 1, Sz = 2, Hex = 3 };

struct IniValue {
  IniType type = IniType::Dword;
  uint64_t number = 0;  // dword and qword only
  std::string bytes;    // sz (UTF-8 text) and hex only
};

// Not empty, no LF, CR or "=", and not starting like a comment or a section line.
bool isValidIniKey(std::string_view key);

// 1 to 20 ASCII digits whose value fits in 64 bits; no sign, no spaces.
std::optional<uint64_t> parseDecimalU64(std::string_view text);

// Keys are byte strings ordered bytewise (std::string compares as unsigned char).
// Not locked: the settings store's lock covers every use.
class IniStore {
 public:
  using Entries = std::map<std::string, IniValue, std::less<>>;

  // Found only when the key holds a value of exactly that type.
  std::optional<uint32_t> getDword(std::string_view key) const;
  std::optional<uint64_t> getQword(std::string_view key) const;
  std::optional<std::string> getString(std::string_view key) const;
  std::optional<std::string> getBinary(std::string_view key) const;

  // Insert or replace whatever type the key held; a key that breaks the key rule is ignored.
  void setDword(std::string_view key, uint32_t value);
  void setQword(std::string_view key, uint64_t value);
  void setString(std::string_view key, std::string_view utf8);
  void setBinary(std::string_view key, std::string_view bytes);

  void clear() { entries_.clear(); }
  const Entries& entries() const { return entries_; }

  // The whole file text; the reader gives back exactly this table.
  std::string serialize() const;
  // Replaces the table by the file's entries; malformed lines are skipped one by one.
  void parse(std::string_view text);

 private:
  const IniValue* find(std::string_view key, IniType type) const;
  void set(std::string_view key, IniType type, uint64_t number, std::string_view bytes);

  Entries entries_;
};

}  // namespace sln::app
