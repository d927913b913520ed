// Other Vietnamese input methods: detection verdicts, texts and the dialog's links.
#include "direct/other_input_methods.h"

#include <algorithm>
#include <cstdio>

#include "app/ui_text.h"
#include "core/app_language_list.h"
#include "core/tip_identity.h"
#include "core/utf.h"
#include "direct/keyboard_profile.h"

namespace sln::direct {
namespace {

// Turns running programs, keyboard records and packed hotkeys into one ordered list of entries,
// from which the dialog's names, description and links are derived. Programs come first, then
// foreign keyboards, and the hotkey entry last, because its verdict depends on whether a foreign
// keyboard was found. Link ids carry an entry's position in that list, so a chosen id must be
// decoded against the same list, in the same order, that produced the links. No state is kept
// between calls.
constexpr size_t kTemplateUnits = 1024;

struct ExeKind {
  const char* name;
  OtherInputMethodKind kind;
};
// The lookup compares names exactly, so each name here must be in lower case; several file names
// may share a kind.
constexpr ExeKind kExeKinds[] = {
    {"unikeynt.exe", OtherInputMethodKind::UniKey},   {"unikey.exe", OtherInputMethodKind::UniKey},
    {"unikey64.exe", OtherInputMethodKind::UniKey},   {"evkey64.exe", OtherInputMethodKind::EVKey},
    {"evkey.exe", OtherInputMethodKind::EVKey},       {"evkey32.exe", OtherInputMethodKind::EVKey},
    {"openkey64.exe", OtherInputMethodKind::OpenKey}, {"openkey.exe", OtherInputMethodKind::OpenKey},
    {"openkey32.exe", OtherInputMethodKind::OpenKey}, {"vkey.exe", OtherInputMethodKind::VKey},
    {"gotiengviet.exe", OtherInputMethodKind::GoTiengViet},
};

std::string upperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::u16string text(size_t id) { return app::uiText(id); }

}  // namespace

std::optional<OtherInputMethodKind> otherImeKindForExe(std::string_view loweredName) {
  for (const ExeKind& e : kExeKinds) {
    if (loweredName == e.name) return e.kind;
  }
  return std::nullopt;
}

std::u16string otherImeDisplayName(OtherInputMethodKind kind) {
  switch (kind) {
    case OtherInputMethodKind::UniKey: return u"UniKey";
    case OtherInputMethodKind::EVKey: return u"EVKey";
    case OtherInputMethodKind::OpenKey: return u"OpenKey";
    case OtherInputMethodKind::VKey: return u"VKey";
    case OtherInputMethodKind::GoTiengViet: return u"GoTiengViet";
    case OtherInputMethodKind::VietnameseKeyboard: return u"Vietnamese";
    case OtherInputMethodKind::WindowsHotkey: return text(202);
  }
  return {};
}

bool isForeignVietnameseKeyboard(const KeyboardRecord& record, std::string_view ourClsid) {
  if (record.langId != kVietnameseLangId || !record.enabled) return false;
  // A plain layout has no CLSID to compare, so an enabled Vietnamese one always counts as foreign.
  if (!record.isTip) return true;
  // Without a CLSID a text service cannot be told from ours, so it is left out.
  if (record.clsid.empty()) return false;
  return upperAscii(record.clsid) != upperAscii(ourClsid);
}

std::string keyboardEntryId(const KeyboardRecord& record) {
  char buffer[128];
  if (record.isTip) {
    // A GUID in braces is 38 characters long. The check also bounds the output: 4 + 1 + 38 + 38 =
    // 81 characters fit the buffer with their terminator.
    if (record.clsid.size() != 38 || record.profile.size() != 38) return {};
    std::snprintf(buffer, sizeof(buffer), "%04X:%s%s", record.langId, upperAscii(record.clsid).c_str(),
                  upperAscii(record.profile).c_str());
    return buffer;
  }
  auto high = static_cast<uint16_t>((record.layout >> 16) & 0xFFFF);
  auto low = static_cast<uint16_t>(record.layout & 0xFFFF);
  // Only a layout whose two halves agree gets an id: 0x042A042A gives "042A:0000042A" for language
  // 042A, while 0xF02A042A gives an empty string.
  if (high != low) return {};
  std::snprintf(buffer, sizeof(buffer), "%04X:%08X", record.langId, static_cast<unsigned>(high));
  return buffer;
}

std::vector<std::string> foreignVietnameseKeyboardIds(const std::vector<KeyboardRecord>& records,
                                                      std::string_view ourClsid) {
  std::vector<std::string> ids;
  for (const KeyboardRecord& record : records) {
    if (!isForeignVietnameseKeyboard(record, ourClsid)) continue;
    std::string id = keyboardEntryId(record);
    // Records without an id are dropped here, so the result can be shorter than the number of
    // foreign records.
    if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  return ids;
}

std::vector<OtherInputMethodEntry> collectOtherInputMethods(const std::vector<RunningProgram>& programs,
                                                            const std::vector<KeyboardRecord>& vietnameseProfiles,
                                                            uint16_t windowsHotkeys, SwitchHotkey switchKey,
                                                            const std::function<void(const std::string&)>& log) {
  std::vector<OtherInputMethodEntry> out;
  for (const RunningProgram& program : programs) {
    auto kind = otherImeKindForExe(lowerAsciiNarrow(program.fileName));
    if (!kind) continue;
    // Only program entries are in the list so far. Two processes of one kind give one entry, with
    // the path of the first.
    bool listed = std::any_of(out.begin(), out.end(), [&](const OtherInputMethodEntry& e) { return e.kind == *kind; });
    if (listed) continue;
    OtherInputMethodEntry entry;
    entry.kind = *kind;
    entry.name = otherImeDisplayName(*kind);
    entry.exePath = program.imagePath;
    out.push_back(std::move(entry));
  }
  std::string ours = utf16ToUtf8(kTipClsidText);
  bool foreignKeyboard = false;
  for (const KeyboardRecord& record : vietnameseProfiles) {
    if (!isForeignVietnameseKeyboard(record, ours)) continue;
    foreignKeyboard = true;
    OtherInputMethodEntry entry;
    entry.kind = OtherInputMethodKind::VietnameseKeyboard;
    // Only a text service shows its own description; a plain layout gets the general name even
    // when it has one.
    entry.name = record.isTip && !record.description.empty() ? record.description : u"Vietnamese";
    entry.keyboard = record;
    out.push_back(std::move(entry));
  }
  // Must follow the keyboard loop: with our key on Ctrl+Shift, 0x0201 clashes only if a foreign
  // keyboard was found, while 0x0102 clashes either way.
  bool clash = hotkeyClash(switchKey, windowsHotkeys, foreignKeyboard);
  if (log) {
    // The remainder keeps each value to one digit character. Starting from a std::string makes
    // each + append text rather than move a pointer.
    log(std::string("Windows input hotkeys: language ") + char('0' + languageHotkey(windowsHotkeys) % 10) +
        ", layout " + char('0' + layoutHotkey(windowsHotkeys) % 10) + (clash ? " -> clashes with Ctrl+Shift" : ""));
  }
  if (clash) {
    OtherInputMethodEntry entry;
    entry.kind = OtherInputMethodKind::WindowsHotkey;
    entry.name = text(202);
    out.push_back(std::move(entry));
  }
  // An empty std::function throws when called, hence the test before each use.
  if (log) log("other Vietnamese input methods found: " + std::to_string(out.size()));
  return out;
}

std::u16string joinOtherInputMethodNames(const std::vector<OtherInputMethodEntry>& list) {
  std::u16string out;
  for (const OtherInputMethodEntry& entry : list) {
    if (!out.empty()) out += u", ";
    out += entry.name;
  }
  return out;
}

std::u16string describeOtherInputMethods(const std::vector<OtherInputMethodEntry>& list) {
  bool hotkey = false, other = false;
  // The conditional picks which of the two flags is set, so one pass sorts the entries into hotkey
  // and everything else.
  for (const OtherInputMethodEntry& entry : list) {
    (entry.kind == OtherInputMethodKind::WindowsHotkey ? hotkey : other) = true;
  }
  // The hotkey text stands alone only when nothing else was found; otherwise it follows the
  // general text after a space.
  if (hotkey && !other) return text(203);
  std::u16string out = text(153);
  if (hotkey) out += u" " + text(203);
  return out;
}

std::u16string formatUiTemplate(std::u16string_view templ, std::u16string_view a, std::u16string_view b) {
  std::u16string out;
  int argument = 0;
  for (size_t i = 0; i < templ.size(); ++i) {
    if (templ[i] == u'%' && i + 1 < templ.size() && templ[i + 1] == u's') {
      // Arguments are used in order and a third %s becomes empty: "%s: %s%%" with "A" and "5"
      // gives "A: 5%". Inserted values are not scanned again, so a percent sign in a name stays as
      // it is.
      std::u16string_view value = argument == 0 ? a : argument == 1 ? b : std::u16string_view();
      ++argument;
      out += value;
      ++i;
    } else if (templ[i] == u'%' && i + 1 < templ.size() && templ[i + 1] == u'%') {
      out += u'%';
      ++i;
    } else {
      // A lone percent sign, or one before another letter, is copied unchanged.
      out += templ[i];
    }
  }
  if (out.size() > kTemplateUnits - 1) out.resize(kTemplateUnits - 1);
  return out;
}

std::vector<DialogLink> otherInputMethodLinks(const std::vector<OtherInputMethodEntry>& list) {
  std::vector<DialogLink> links;
  bool keyboardLink = false;
  for (size_t i = 0; i < list.size(); ++i) {
    const OtherInputMethodEntry& entry = list[i];
    // The position in the whole list, not among programs only, since the choice is later looked up
    // by it. Collected lists start with at most five programs, one per kind, so base + index stays
    // inside its block of 100.
    int index = static_cast<int>(i);
    if (entry.kind == OtherInputMethodKind::VietnameseKeyboard) {
      // One link covers all foreign keyboards, placed where the first of them stands.
      if (!keyboardLink) links.push_back({kRemoveKeyboardsLink, text(159) + u"\n" + text(160)});
      keyboardLink = true;
    } else if (entry.kind == OtherInputMethodKind::WindowsHotkey) {
      links.push_back({kHotkeyLink, text(204) + u"\n" + text(205)});
    } else {
      // Without a path there is no folder to open, but the advice on quitting is still offered.
      if (!entry.exePath.empty()) links.push_back({kOpenFolderLinkBase + index, formatUiTemplate(text(156), entry.name)});
      links.push_back({kHowToQuitLinkBase + index, formatUiTemplate(text(157), entry.name)});
    }
  }
  links.push_back({kLanguageSettingsLink, text(161)});
  return links;
}

DialogChoice dialogChoice(const std::vector<OtherInputMethodEntry>& list, int id) {
  std::vector<DialogLink> links = otherInputMethodLinks(list);
  // Building the links again rejects an id this list never offered, such as a folder link for a
  // program without a path, so the index taken below belongs to an entry.
  if (std::none_of(links.begin(), links.end(), [&](const DialogLink& l) { return l.id == id; })) return {};
  // The fixed ids are all above the how-to-quit base and must be tested before the range check, or
  // 300 would be read as entry 100.
  if (id == kRemoveKeyboardsLink) return {DialogAction::RemoveKeyboards, 0};
  if (id == kLanguageSettingsLink) return {DialogAction::LanguageSettings, 0};
  if (id == kHotkeyLink) return {DialogAction::TakeHotkey, 0};
  // For example, 201 asks how to quit entry 1; what is left after this line is a folder link, so
  // 101 opens the folder of entry 1.
  if (id >= kHowToQuitLinkBase) return {DialogAction::HowToQuit, static_cast<size_t>(id - kHowToQuitLinkBase)};
  return {DialogAction::OpenFolder, static_cast<size_t>(id - kOpenFolderLinkBase)};
}

std::u16string selectInExplorerParameters(std::u16string_view exePath) {
  if (exePath.empty() || exePath.find(u'"') != std::u16string_view::npos) return {};
  // The quotation marks keep a path with spaces or commas together as one argument.
  return u"/select,\"" + std::u16string(exePath) + u"\"";
}

}  // namespace sln::direct
