// The test host's own contract checks: each must catch its fault, or a broken host would
// hide a broken text service.
#include <gtest/gtest.h>
#include <olectl.h>

#include <string>
#include <vector>

#include "tests/tip/host/edit_session.h"
#include "tests/tip/host/tsf_host.h"

namespace sln::tip::host {
namespace {

// Exercises the fake TSF host by itself, since the text service tests are worth only as much as
// the faults this host can catch. Breaches of the edit cookie and sink rules are recorded as text
// in the host's ledger, which this helper searches, while lost references show in the leak report
// after shutdown. The other tests pin down how sessions are granted, how application edits, undo
// and lagging keys change a document, and how ranges and properties answer. Edits run inside
// lambda edit sessions whose results are checked once the request returns.
bool anyViolationContains(const HostLedger& ledger, const std::string& text) {
  for (const auto& violation : ledger.violations) {
    if (violation.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(TsfHostContracts, ACookieWorksOnlyInsideItsSessionAndForItsAccess) {
  ComApartment com;
  TsfHost host;
  HostContext* context = host.context(host.addDocument({}, u"abc"));
  TfEditCookie kept = 0;
  HRESULT inside = E_FAIL;
  auto* session = new LambdaEditSession([&](TfEditCookie cookie) {
    // Kept past the session on purpose, to be tried again when it is no longer valid.
    kept = cookie;
    ITfRange* start = nullptr;
    inside = context->GetStart(cookie, &start);
    if (start != nullptr) {
      // A read-only session may not write.
      EXPECT_EQ(start->SetText(cookie, 0, L"x", 1), TF_E_NOLOCK);
      start->Release();
    }
    return S_OK;
  });
  HRESULT result = E_FAIL;
  ASSERT_EQ(context->RequestEditSession(host.clientId(), session, TF_ES_SYNC | TF_ES_READ, &result), S_OK);
  // The session starts with one reference that belongs to the test. The synchronous request has
  // already run, so it can go.
  session->Release();
  EXPECT_EQ(inside, S_OK);
  EXPECT_TRUE(anyViolationContains(host.ledger(), "writes with a read-only edit cookie"));
  EXPECT_EQ(context->document().text, u"abc");

  // Emptied so that the next search cannot match the violation provoked above.
  host.ledger().violations.clear();
  TF_SELECTION selection{};
  ULONG fetched = 0;
  EXPECT_EQ(context->GetSelection(kept, TF_DEFAULT_SELECTION, 1, &selection, &fetched), TF_E_NOLOCK);
  EXPECT_EQ(fetched, 0u);
  EXPECT_TRUE(anyViolationContains(host.ledger(), "outside its edit session"));
}

TEST(TsfHostContracts, ASinkCalledAfterItsUnadviseIsCaught) {
  ComApartment com;
  TsfHost host;
  CountingThreadMgrSink sink;
  ComPtr<ITfSource> source;
  ASSERT_EQ(host.threadMgr()->QueryInterface(IID_ITfSource, source.putVoid()), S_OK);
  DWORD cookie = TF_INVALID_COOKIE;
  ASSERT_EQ(source->AdviseSink(IID_ITfThreadMgrEventSink, &sink, &cookie), S_OK);
  EXPECT_EQ(host.threadMgrSinkFor(cookie), &sink);
  host.focus(host.addDocument());
  EXPECT_EQ(sink.focusChanges, 1);
  ASSERT_EQ(source->UnadviseSink(cookie), S_OK);
  host.focus(nullptr);
  EXPECT_EQ(sink.focusChanges, 1);
  // Has to come before the next lookup, because asking for a sink by a dead cookie is itself what
  // gets recorded.
  EXPECT_TRUE(host.ledger().violations.empty());
  EXPECT_EQ(host.threadMgrSinkFor(cookie), nullptr);
  EXPECT_TRUE(anyViolationContains(host.ledger(), "called after its unadvise"));
  EXPECT_EQ(source->UnadviseSink(cookie), CONNECT_E_NOCONNECTION);
  // The sink lives on the stack, so a count of 1 shows that the host gave back its reference at
  // the unadvise.
  EXPECT_EQ(sink.refs(), 1u);
}

TEST(TsfHostContracts, ALeakedRangeShowsAtTeardown) {
  ComApartment com;
  // Declared outside the block that holds the host, and filled by GetEnd with a reference that
  // nobody releases until the report has been read.
  ITfRange* leaked = nullptr;
  {
    TsfHost host;
    HostContext* context = host.context(host.addDocument({}, u"abc"));
    auto* session = new LambdaEditSession([&](TfEditCookie cookie) { return context->GetEnd(cookie, &leaked); });
    HRESULT result = E_FAIL;
    context->RequestEditSession(host.clientId(), session, TF_ES_SYNC | TF_ES_READ, &result);
    session->Release();
    ASSERT_NE(leaked, nullptr);
    host.shutdown();
    // The range holds its context, so both stay.
    EXPECT_NE(host.leakReport().find("range x1"), std::string::npos) << host.leakReport();
    EXPECT_NE(host.leakReport().find("context x1"), std::string::npos) << host.leakReport();
    // Releasing the range also frees the context it held, which empties the report and lets the
    // host go without leftovers.
    leaked->Release();
    EXPECT_EQ(host.leakReport(), "");
  }
}

TEST(TsfHostContracts, ProfilesGrantQueueOrRefuseSessions) {
  ComApartment com;
  TsfHost host;
  HostProfile asyncOnly;
  asyncOnly.asyncOnly = true;
  HostProfile refusing;
  refusing.refuseSessions = true;
  HostContext* async = host.context(host.addDocument(asyncOnly, u"a"));
  HostContext* refused = host.context(host.addDocument(refusing, u"b"));
  int ran = 0;
  auto* session = new LambdaEditSession([&](TfEditCookie) {
    ++ran;
    return S_OK;
  });
  HRESULT result = S_OK;
  // Two results are in play: the call itself succeeds, while the refusal of a synchronous session
  // arrives in the last argument.
  EXPECT_EQ(async->RequestEditSession(host.clientId(), session, TF_ES_SYNC | TF_ES_READWRITE, &result), S_OK);
  EXPECT_EQ(result, TF_E_SYNCHRONOUS);
  EXPECT_EQ(async->RequestEditSession(host.clientId(), session, TF_ES_READWRITE, &result), S_OK);
  EXPECT_EQ(result, TF_S_ASYNC);
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(host.runQueuedSessions(), 1u);
  EXPECT_EQ(ran, 1);
  // A refusing field fails the call itself and queues nothing, so the run count stays at 1.
  EXPECT_EQ(refused->RequestEditSession(host.clientId(), session, TF_ES_READWRITE, &result), E_FAIL);
  EXPECT_EQ(ran, 1);
  session->Release();
  EXPECT_TRUE(host.ledger().violations.empty());
}

TEST(TsfHostApplication, UndoesTheServicesLastReplaceAndKeepsTheCaret) {
  ComApartment com;
  TsfHost host;
  HostContext* context = host.context(host.addDocument({}, u"xin chao"));
  auto* session = new LambdaEditSession([&](TfEditCookie cookie) {
    ComPtr<ITfRange> range;
    context->GetEnd(cookie, range.put());
    LONG moved = 0;
    // The end range sits at 8; moving its start back by 4 gives [4, 8), which covers \"chao\".
    range->ShiftStart(cookie, -4, &moved, nullptr);
    return range->SetText(cookie, 0, L"ch\u00E0o", 4);
  });
  HRESULT result = E_FAIL;
  context->RequestEditSession(host.clientId(), session, TF_ES_SYNC | TF_ES_READWRITE, &result);
  session->Release();
  // The two inserted characters shift the replaced text from [4, 8) to [6, 10), and the undo has
  // to find it there.
  host.applicationEdit(context, 0, 0, u"> ");  // before the replace: the undo follows it
  host.applicationSelect(context, 10, 10);
  host.applicationType(context, u"!");
  const LONG caret = context->document().selectionStart;
  ASSERT_TRUE(host.undoServiceReplace(context));
  EXPECT_EQ(context->document().text, u"> xin chao!");
  // The caret is at 11 after the \"!\". The undo swaps four characters for four in front of it, so
  // it must not move.
  EXPECT_EQ(context->document().selectionStart, caret);
  // The replace can be undone once; a second request finds nothing.
  EXPECT_FALSE(host.undoServiceReplace(context));
  EXPECT_TRUE(host.ledger().violations.empty());
}

TEST(TsfHostApplication, ALaggingStoreLandsKeysLaterOrAtCatchUp) {
  ComApartment com;
  TsfHost host;
  HostProfile lagging;
  lagging.lagKeys = 2;
  HostDocumentMgr* document = host.addDocument(lagging, u"");
  host.focus(document);
  HostContext* context = host.context(document);
  std::vector<std::u16string> seen;
  for (char16_t c : std::u16string(u"abcd")) {
    // Subtracting 32 turns the lower-case letter into its virtual key code. The text is sampled
    // before the letter itself is typed, so with a lag of 2 \"a\" first shows at the key for \"c\"
    // and \"b\" at the key for \"d\".
    host.keyDown(c - 32);
    seen.push_back(context->document().text);
    host.applicationType(context, std::u16string(1, c));
  }
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"", u"", u"a", u"ab"}));
  host.applicationType(context, u"\b");
  // \"c\", \"d\" and the backspace are still waiting. Landing in that order they give \"abcd\" and
  // then \"abc\".
  EXPECT_EQ(host.catchUp(context), 3u);
  EXPECT_EQ(context->document().text, u"abc");
  EXPECT_EQ(context->document().selectionStart, 3);
}

TEST(TsfHostRanges, TextShiftsCollapseCloneAndCompare) {
  ComApartment com;
  TsfHost host;
  HostContext* context = host.context(host.addDocument({}, u"xin chao"));
  auto* session = new LambdaEditSession([&](TfEditCookie cookie) {
    ComPtr<ITfRange> range;
    EXPECT_EQ(context->GetStart(cookie, range.put()), S_OK);
    LONG moved = 0;
    range->ShiftEnd(cookie, 3, &moved, nullptr);
    EXPECT_EQ(moved, 3);
    WCHAR text[8] = {};
    ULONG count = 0;
    range->GetText(cookie, 0, text, 8, &count);
    EXPECT_EQ(std::wstring(text, count), L"xin");
    ComPtr<ITfRange> clone;
    range->Clone(clone.put());
    clone->Collapse(cookie, TF_ANCHOR_END);
    LONG order = 0;
    clone->CompareStart(cookie, range.get(), TF_ANCHOR_START, &order);
    // The clone collapsed to its end at 3 while the range starts at 0, so the clone's start is the
    // later one and the order is positive.
    EXPECT_EQ(order, 1);
    EXPECT_EQ(range->SetText(cookie, 0, L"X\u00EDn", 3), S_OK);
    range->ShiftStart(cookie, -5, &moved, nullptr);
    // The range already starts at 0, so nothing is left to move over. The variable held 3 before,
    // which shows that the call writes it.
    EXPECT_EQ(moved, 0);
    return S_OK;
  });
  HRESULT result = E_FAIL;
  context->RequestEditSession(host.clientId(), session, TF_ES_SYNC | TF_ES_READWRITE, &result);
  session->Release();
  EXPECT_EQ(context->document().text, u"X\u00EDn chao");
  EXPECT_TRUE(host.ledger().violations.empty());
  host.shutdown();
  EXPECT_EQ(host.leakReport(), "");
}

TEST(TsfHostFields, InputScopesAndCompartments) {
  ComApartment com;
  TsfHost host;
  HostProfile password;
  password.inputScopes = {IS_PASSWORD};
  HostContext* context = host.context(host.addDocument(password, u""));
  HostContext* plain = host.context(host.addDocument({}, u""));
  auto scopesOf = [&](HostContext* field) {
    std::vector<InputScope> scopes;
    auto* session = new LambdaEditSession([&](TfEditCookie cookie) {
      ComPtr<ITfProperty> property;
      ComPtr<ITfRange> start;
      field->GetProperty(kGuidPropInputScope, property.put());
      field->GetStart(cookie, start.put());
      VARIANT value;
      if (property->GetValue(cookie, start.get(), &value) == S_OK && value.vt == VT_UNKNOWN) {
        ComPtr<ITfInputScope> scope;
        value.punkVal->QueryInterface(__uuidof(ITfInputScope), scope.putVoid());
        InputScope* list = nullptr;
        UINT count = 0;
        if (scope && scope->GetInputScopes(&list, &count) == S_OK) {
          scopes.assign(list, list + count);
          // The scope list is allocated for the caller, who must free it; assign has copied the
          // values by then.
          CoTaskMemFree(list);
        }
        // The raw VARIANT releases nothing by itself, so its reference is dropped by hand, or the
        // leak check at the end would report it.
        value.punkVal->Release();
      }
      return S_OK;
    });
    HRESULT result = E_FAIL;
    field->RequestEditSession(host.clientId(), session, TF_ES_SYNC | TF_ES_READ, &result);
    session->Release();
    return scopes;
  };
  EXPECT_EQ(scopesOf(context), std::vector<InputScope>{IS_PASSWORD});
  EXPECT_TRUE(scopesOf(plain).empty());

  ComPtr<ITfCompartmentMgr> global;
  ASSERT_EQ(host.threadMgr()->GetGlobalCompartment(global.put()), S_OK);
  ComPtr<ITfCompartment> compartment;
  ASSERT_EQ(global->GetCompartment(GUID_COMPARTMENT_KEYBOARD_OPENCLOSE, compartment.put()), S_OK);
  VARIANT value;
  value.vt = VT_I4;
  value.lVal = 1;
  EXPECT_EQ(compartment->SetValue(host.clientId(), &value), S_OK);
  ComPtr<ITfCompartment> again;
  // Fetched a second time to show that the value lives with the manager and not in the first
  // compartment object.
  global->GetCompartment(GUID_COMPARTMENT_KEYBOARD_OPENCLOSE, again.put());
  VARIANT read;
  EXPECT_EQ(again->GetValue(&read), S_OK);
  EXPECT_EQ(read.lVal, 1);
  ComPtr<ITfCompartmentMgr> local;
  EXPECT_EQ(context->QueryInterface(IID_ITfCompartmentMgr, local.putVoid()), S_OK);
  // Given back before shutdown, as these pointers would otherwise still be alive when the leak
  // report is read.
  compartment.reset();
  again.reset();
  global.reset();
  local.reset();
  EXPECT_TRUE(host.ledger().violations.empty());
  host.shutdown();
  EXPECT_EQ(host.leakReport(), "");
}

}  // namespace
}  // namespace sln::tip::host
