// Sets an environment variable for the life of a test and puts the old value back.
#pragma once

#include <windows.h>

#include <string>

namespace sln::tip::host {

class EnvironmentValue {
 public:
  EnvironmentValue(const wchar_t* name, const std::wstring& value) : name_(name) {
    wchar_t buffer[32768];
    DWORD units = GetEnvironmentVariableW(name, buffer, 32768);
    had_ = units > 0 && units < 32768;
    if (had_) old_.assign(buffer, units);
    SetEnvironmentVariableW(name, value.c_str());
  }
  ~EnvironmentValue() { SetEnvironmentVariableW(name_, had_ ? old_.c_str() : nullptr); }
  EnvironmentValue(const EnvironmentValue&) = delete;
  EnvironmentValue& operator=(const EnvironmentValue&) = delete;

 private:
  const wchar_t* name_;
  bool had_ = false;
  std::wstring old_;
};

}  // namespace sln::tip::host
