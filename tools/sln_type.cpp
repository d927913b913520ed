// sln-type: types each line (or argument) as keys through the real typing session and prints the field.
//
//   sln-type "tieengs Vieetj "            -> tiếng Việt
//   printf 'vieetj \\b\n' | sln-type      -> việt   (\b is one Backspace, \\ a backslash)
//
// Options: --vni --simple-telex --modern --no-free-marking --no-spell-check --no-restore
//          --shortcuts FILE (one "abbreviation<TAB>expansion" a line) --composition
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/settings_record.h"
#include "core/typing_session.h"
#include "core/utf.h"
#include "tests/support/string_text_sink.h"
#include "tests/support/typing_driver.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// Plays keys into a typing session whose field is a string in memory, and prints the resulting
// field as UTF-8. Options are gathered into a settings record first; then the session is created,
// given those settings and used for all inputs, and destroyed at the end. Inputs are the remaining
// arguments or, if there are none, the lines of standard input. Each starts from a reset session
// and an empty field.
int usage() {
  std::fputs(
      "usage: sln-type [--vni] [--simple-telex] [--modern] [--no-free-marking] [--no-spell-check]\n"
      "                [--no-restore] [--shortcuts FILE] [--composition] [KEYS...]\n"
      "Types KEYS (or each line of standard input) into an empty field and prints the field.\n"
      "In the keys, \\b is one Backspace and \\\\ a backslash.\n",
      stderr);
  return 2;
}

// Removes both characters of a CRLF ending, which matters because the streams are read as bytes.
std::string stripLineEnd(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

bool readShortcuts(const char* path, sln::ShortcutTable& table) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, f)) {
    const std::string line = stripLineEnd(buffer);
    const size_t tab = line.find('\t');
    // Lines without a tab, or with nothing before it, are skipped. Otherwise the first tab divides
    // the line, and a repeated abbreviation takes its last expansion.
    if (tab == std::string::npos || tab == 0) continue;
    table[sln::utf8ToUtf16(line.substr(0, tab))] = sln::utf8ToUtf16(line.substr(tab + 1));
  }
  std::fclose(f);
  return true;
}

struct Typist {
  sln::TypingSession session;
  sln::test::StringTextSink sink;
  bool composition = false;

  void typeLine(const std::string& line) {
    // Session and field are cleared together, so the session remembers nothing about text that is
    // no longer there.
    sln::resetTypingSession(session);
    sink.setText(u"");
    sln::test::typeKeys(session, sink, std::u32string_view(sln::test::unescapeKeys(line)));
    const std::string text = sln::utf16ToUtf8(sink.text());
    // Written by length, so a NUL in the field would not cut the output short.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
  }
};

int run(const std::vector<std::string>& args) {
  sln::SettingsRecord settings;
  Typist typist;
  std::vector<std::string> inputs;
  bool optionsDone = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Only a leading "--" makes an option, so "-" and "-a" are typed as keys. After a lone "--"
    // even "--vni" is typed.
    if (optionsDone || a.size() < 2 || a[0] != '-' || a[1] != '-') {
      inputs.push_back(a);
    } else if (a == "--") {
      optionsDone = true;
    } else if (a == "--vni") {
      settings.vniMode = 1;
    } else if (a == "--simple-telex") {
      settings.simpleTelex = 1;
    } else if (a == "--modern") {
      settings.modernOrthography = 1;
    } else if (a == "--no-free-marking") {
      settings.freeMarking = 0;
    } else if (a == "--no-spell-check") {
      settings.liveSpellCheck = 0;
    } else if (a == "--no-restore") {
      settings.autoRestore = 0;
    } else if (a == "--composition") {
      typist.composition = true;
    } else if (a == "--shortcuts" && i + 1 < args.size()) {
      // The increment consumes the file name, so it is not typed as keys. If --shortcuts is the
      // last argument, this branch is not taken and the usage text appears.
      if (!readShortcuts(args[++i].c_str(), settings.shortcuts)) {
        std::fprintf(stderr, "sln-type: cannot read %s\n", args[i].c_str());
        return 1;
      }
    } else {
      return usage();
    }
  }

  sln::initTypingSession(typist.session);
  // Without an engine there is nothing to type with, so the run ends before settings are applied.
  if (!typist.session.engine) return 1;
  sln::applySessionSettings(typist.session, settings);
  if (typist.composition) sln::setInPlaceMode(typist.session, 0);

  if (!inputs.empty()) {
    for (const std::string& input : inputs) typist.typeLine(input);
  } else {
    std::string line;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, stdin)) {
      // A line longer than the buffer arrives in pieces; they are joined until one ends in a
      // newline, so a word is not split between two fields.
      line += buffer;
      if (line.empty() || line.back() != '\n') continue;
      typist.typeLine(stripLineEnd(line));
      line.clear();
    }
    // The last line may lack its newline and is typed all the same.
    if (!line.empty()) typist.typeLine(stripLineEnd(line));
  }
  std::fflush(stdout);
  sln::destroyTypingSession(typist.session);
  return 0;
}

}  // namespace

#ifdef _WIN32
// Wide arguments, so keys and file names outside the ANSI code page survive.
int wmain(int argc, wchar_t** argv) {
  // Binary mode keeps the C runtime from turning \n into \r\n on output or changing the input
  // bytes.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::u16string arg;
    for (const wchar_t* p = argv[i]; *p; ++p) arg.push_back(char16_t(*p));
    args.push_back(sln::utf16ToUtf8(arg));
  }
  return run(args);
}
#else
int main(int argc, char** argv) { return run(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
