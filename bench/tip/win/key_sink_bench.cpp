// Typing a key through the real text-service DLL on the TSF test host: the key sink's test
// and real call, the synchronous key edit session and the document change it makes, or the
// application typing the key the service let through. One iteration is one typed character.
#include <windows.h>
#include <objbase.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/tip/host/tip_dll.h"
#include "tests/tip/host/tsf_host.h"
#include "tests/tip/host/wine_environment.h"
#include "tip/win/guids.h"

namespace {

using sln::tip::host::ComPtr;
using sln::tip::host::HostContext;
using sln::tip::host::HostDocumentMgr;
using sln::tip::host::TsfHost;

constexpr char16_t kSentence[] = u"tieengs Vieetj raats hay ";
constexpr char16_t kTyped[] = u"ti\u1EBFng Vi\u1EC7t r\u1EA5t hay ";
constexpr int kSentenceKeys = static_cast<int>(sizeof(kSentence) / sizeof(char16_t)) - 1;
// The field is emptied after this many sentences, so reads stay as short as in a chat box.
constexpr int kSentencesPerField = 4;

// Loaded once by main, inside the COM apartment, and freed before it ends.
sln::tip::host::TipDll* loadedDll = nullptr;

// The host with one focused field and the service from the DLL active in it.
class Field {
 public:
  // withService false: the same host and application with no text service, for the host's own share.
  bool open(DWORD flags, bool withService) {
    TsfHost::resetKeyState();
    host_ = std::make_unique<TsfHost>();
    document_ = host_->addDocument({}, u"");
    host_->focus(document_);
    if (!withService) return true;
    if (loadedDll == nullptr || !loadedDll->loaded()) return false;
    ComPtr<IClassFactory> factory;
    if (FAILED(loadedDll->getClassObject(sln::tip::kTextServiceClsid, IID_IClassFactory, factory.putVoid())) ||
        !factory) {
      return false;
    }
    if (FAILED(factory->CreateInstance(nullptr, IID_ITfTextInputProcessorEx, service_.putVoid())) || !service_) {
      return false;
    }
    return SUCCEEDED(host_->activate(service_.get(), flags));
  }

  ~Field() {
    if (!host_) return;
    if (service_) host_->deactivate();
    service_.reset();
    host_->shutdown();
  }

  HostContext* context() const { return host_->context(document_); }
  const std::vector<std::string>& violations() const { return host_->ledger().violations; }

  // The character's key on the US layout, as the host delivers keys in the tests; the
  // application types what the service lets through.
  void type(char16_t c) {
    const SHORT scan = VkKeyScanW(static_cast<WCHAR>(c));
    const WPARAM vk = static_cast<WPARAM>(scan & 0xFF);
    const bool shift = (scan & 0x100) != 0;
    if (shift) host_->keyDown(VK_SHIFT);
    const bool eaten = host_->keyDown(vk);
    host_->keyUp(vk);
    if (shift) host_->keyUp(VK_SHIFT);
    if (!eaten) host_->applicationType(context(), std::u16string(1, c));
  }

  // The application clears the field between words, as a chat box does after Enter.
  void clear() {
    HostContext* c = context();
    host_->applicationEdit(c, 0, static_cast<LONG>(c->document().text.size()), u"");
  }

 private:
  std::unique_ptr<TsfHost> host_;
  HostDocumentMgr* document_ = nullptr;
  ComPtr<ITfTextInputProcessorEx> service_;
};

void typeSentences(benchmark::State& state, DWORD flags, bool withService) {
  Field field;
  if (!field.open(flags, withService)) {
    state.SkipWithError("the host could not run the text service");
    return;
  }
  // The keys must come out as Vietnamese, composed where the field asks for it, or the
  // road measured is not the typing one.
  bool composed = false;
  for (int i = 0; i < kSentenceKeys; ++i) {
    field.type(kSentence[i]);
    if (i == 4) composed = field.context()->composition() != nullptr;
  }
  const std::u16string expected = withService ? kTyped : kSentence;
  if (field.context()->document().text != expected || composed != (flags == TF_TMAE_CONSOLE)) {
    state.SkipWithError("the field does not show the typed sentence");
    return;
  }
  field.clear();

  // Wall time of the typing alone, for a counter in plain microseconds (an inverted rate
  // counter would print seconds).
  using Clock = std::chrono::steady_clock;
  Clock::duration typing{};
  int key = 0;
  int sentence = 0;
  Clock::time_point resumed = Clock::now();
  for (auto _ : state) {
    field.type(kSentence[key]);
    if (++key == kSentenceKeys) {
      key = 0;
      if (++sentence == kSentencesPerField) {
        sentence = 0;
        typing += Clock::now() - resumed;
        state.PauseTiming();
        field.clear();
        state.ResumeTiming();
        resumed = Clock::now();
      }
    }
  }
  typing += Clock::now() - resumed;
  // A cookie or lock the service misused makes the figure meaningless.
  if (!field.violations().empty()) state.SkipWithError(field.violations().front().c_str());
  const double us = std::chrono::duration<double, std::micro>(typing).count();
  state.counters["us_per_key"] = us / static_cast<double>(state.iterations());
}

void BM_KeyInPlace(benchmark::State& state) { typeSentences(state, 0, true); }
void BM_KeyInComposition(benchmark::State& state) { typeSentences(state, TF_TMAE_CONSOLE, true); }
void BM_KeyHostOnly(benchmark::State& state) { typeSentences(state, 0, false); }

// Wall time: much of a key's work is in the Wine server, outside this thread's CPU time.
BENCHMARK(BM_KeyInPlace)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyInComposition)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyHostOnly)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  benchmark::Initialize(&argc, argv);
  {
    sln::tip::host::TipDll dll(sln::tip::host::tipDllPath());
    loadedDll = &dll;
    benchmark::RunSpecifiedBenchmarks();
    loadedDll = nullptr;
  }
  benchmark::Shutdown();
  CoUninitialize();
  return 0;
}
