// The learned-words store's Windows side: the known folder, the file, the save timer.
#pragma once

#include <windows.h>

#include <string>

#include "language/learned_words_store.h"

namespace sln {

inline constexpr UINT_PTR kLearnedWordsSaveTimer = 21508;
inline constexpr UINT kLearnedWordsSaveDelayMs = 5000;

class WinLearnedWordsPlatform : public LearnedWordsPlatform {
 public:
  // `folder` replaces the local application-data folder (tests); empty means the known folder.
  explicit WinLearnedWordsPlatform(std::wstring folder = {}) : folder_(std::move(folder)) {}
  void setAppWindow(HWND window) { window_ = window; }

  uint64_t nowMs() override;
  std::u16string learnedWordsPath() override;
  ReadStatus readFile(const std::u16string& path, size_t maxSize, std::vector<uint8_t>& bytes) override;
  bool replaceFile(const std::u16string& path, const std::vector<uint8_t>& bytes) override;
  void deleteFile(const std::u16string& path) override;
  bool saveTimerAvailable() override { return window_ != nullptr && IsWindow(window_); }
  void startSaveTimer() override;
  void stopSaveTimer() override;
  void log(const char* message) override;

 private:
  std::wstring folder_;
  HWND window_ = nullptr;
};

}  // namespace sln
