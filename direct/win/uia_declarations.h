// The few UI Automation interfaces the echo reader calls, declared from their documented definitions (the headers here lack them).
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace sln::direct::uia {

// COM finds the class and its interfaces by these 128-bit values alone, so each must match the
// system's definition exactly. An interface id must also stay paired with the struct that declares
// its vtable, since the returned pointer is used through that struct unchecked.
inline constexpr CLSID kClsidCUIAutomation = {0xff48dba4, 0x60ef, 0x4201, {0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e}};
inline constexpr IID kIidIUIAutomation = {0x30cbe57d, 0xd9d0, 0x452a, {0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee}};
// A system can offer IUIAutomation without this later interface, so a query for it may fail where
// the base one succeeds.
inline constexpr IID kIidIUIAutomation2 = {0x34723aff, 0x0c9d, 0x49d0, {0x98, 0x96, 0x7a, 0xb5, 0x2d, 0xf8, 0xcd, 0x8a}};
inline constexpr IID kIidIUIAutomationTextPattern = {0x32eba289, 0x3583, 0x42c9, {0x9c, 0x59, 0x3b, 0x6d, 0x9a, 0x1e, 0x9b, 0x6a}};
inline constexpr IID kIidIUIAutomationValuePattern = {0xa94cd8b1, 0x0844, 0x4cd6, {0x9d, 0x2d, 0x64, 0x05, 0x37, 0xab, 0x39, 0xe9}};

// A pattern id goes to GetCurrentPatternAs together with the interface id of the same pattern.
inline constexpr int kTextPatternId = 10014;   // UIA_TextPatternId
inline constexpr int kValuePatternId = 10002;  // UIA_ValuePatternId
inline constexpr int kEndpointStart = 0;       // TextPatternRangeEndpoint_Start
inline constexpr int kUnitCharacter = 0;       // TextUnit_Character

// Slots that are never called are declared only to keep the vtable order.
#define SLN_UIA_SLOT(name) virtual HRESULT STDMETHODCALLTYPE name() = 0

// A call compiles to a fixed vtable index. IUnknown takes 0 to 2, Clone is 3, GetText 12 and
// MoveEndpointByUnit 14; removing or reordering a slot would make calls land in another method.
// The placeholder slots lack their real parameters and must not be called.
struct IUIAutomationTextRange : IUnknown {
  SLN_UIA_SLOT(Clone);
  SLN_UIA_SLOT(Compare);
  SLN_UIA_SLOT(CompareEndpoints);
  SLN_UIA_SLOT(ExpandToEnclosingUnit);
  SLN_UIA_SLOT(FindAttribute);
  SLN_UIA_SLOT(FindText);
  SLN_UIA_SLOT(GetAttributeValue);
  SLN_UIA_SLOT(GetBoundingRectangles);
  SLN_UIA_SLOT(GetEnclosingElement);
  // A maxLength of -1 asks for the whole text. The caller frees the returned string with
  // SysFreeString.
  virtual HRESULT STDMETHODCALLTYPE GetText(int maxLength, BSTR* text) = 0;
  SLN_UIA_SLOT(Move);
  // A negative count moves the endpoint backwards. moved receives the units really covered, which
  // are fewer than asked when the text ends first.
  virtual HRESULT STDMETHODCALLTYPE MoveEndpointByUnit(int endpoint, int unit, int count, int* moved) = 0;
};

struct IUIAutomationTextRangeArray : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Length(int* length) = 0;
  // Valid indexes run from 0 to the length minus 1; the caller releases the range it receives.
  virtual HRESULT STDMETHODCALLTYPE GetElement(int index, IUIAutomationTextRange** element) = 0;
};

struct IUIAutomationTextPattern : IUnknown {
  SLN_UIA_SLOT(RangeFromPoint);
  SLN_UIA_SLOT(RangeFromChild);
  // A caret without selected text is normally reported as an empty range at its position, not as
  // an empty array.
  virtual HRESULT STDMETHODCALLTYPE GetSelection(IUIAutomationTextRangeArray** ranges) = 0;
};

struct IUIAutomationValuePattern : IUnknown {
  SLN_UIA_SLOT(SetValue);
  // The caller owns the returned string and frees it with SysFreeString.
  virtual HRESULT STDMETHODCALLTYPE get_CurrentValue(BSTR* value) = 0;
};

struct IUIAutomationElement : IUnknown {
  SLN_UIA_SLOT(SetFocus);
  SLN_UIA_SLOT(GetRuntimeId);
  SLN_UIA_SLOT(FindFirst);
  SLN_UIA_SLOT(FindAll);
  SLN_UIA_SLOT(FindFirstBuildCache);
  SLN_UIA_SLOT(FindAllBuildCache);
  SLN_UIA_SLOT(BuildUpdatedCache);
  SLN_UIA_SLOT(GetCurrentPropertyValue);
  SLN_UIA_SLOT(GetCurrentPropertyValueEx);
  SLN_UIA_SLOT(GetCachedPropertyValue);
  SLN_UIA_SLOT(GetCachedPropertyValueEx);
  // An element without the pattern can leave the pointer null although the HRESULT is a success,
  // so both need a test. The caller releases the pattern.
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPatternAs(int patternId, REFIID iid, void** pattern) = 0;
};

// All 55 methods, so that IUIAutomation2's own methods land in the right slots.
struct IUIAutomation : IUnknown {
  SLN_UIA_SLOT(CompareElements);
  SLN_UIA_SLOT(CompareRuntimeIds);
  SLN_UIA_SLOT(GetRootElement);
  virtual HRESULT STDMETHODCALLTYPE ElementFromHandle(HWND window, IUIAutomationElement** element) = 0;
  SLN_UIA_SLOT(ElementFromPoint);
  SLN_UIA_SLOT(GetFocusedElement);
  SLN_UIA_SLOT(GetRootElementBuildCache);
  SLN_UIA_SLOT(ElementFromHandleBuildCache);
  SLN_UIA_SLOT(ElementFromPointBuildCache);
  SLN_UIA_SLOT(GetFocusedElementBuildCache);
  SLN_UIA_SLOT(CreateTreeWalker);
  SLN_UIA_SLOT(get_ControlViewWalker);
  SLN_UIA_SLOT(get_ContentViewWalker);
  SLN_UIA_SLOT(get_RawViewWalker);
  SLN_UIA_SLOT(get_RawViewCondition);
  SLN_UIA_SLOT(get_ControlViewCondition);
  SLN_UIA_SLOT(get_ContentViewCondition);
  SLN_UIA_SLOT(CreateCacheRequest);
  SLN_UIA_SLOT(CreateTrueCondition);
  SLN_UIA_SLOT(CreateFalseCondition);
  SLN_UIA_SLOT(CreatePropertyCondition);
  SLN_UIA_SLOT(CreatePropertyConditionEx);
  SLN_UIA_SLOT(CreateAndCondition);
  SLN_UIA_SLOT(CreateAndConditionFromArray);
  SLN_UIA_SLOT(CreateAndConditionFromNativeArray);
  SLN_UIA_SLOT(CreateOrCondition);
  SLN_UIA_SLOT(CreateOrConditionFromArray);
  SLN_UIA_SLOT(CreateOrConditionFromNativeArray);
  SLN_UIA_SLOT(CreateNotCondition);
  SLN_UIA_SLOT(AddAutomationEventHandler);
  SLN_UIA_SLOT(RemoveAutomationEventHandler);
  SLN_UIA_SLOT(AddPropertyChangedEventHandlerNativeArray);
  SLN_UIA_SLOT(AddPropertyChangedEventHandler);
  SLN_UIA_SLOT(RemovePropertyChangedEventHandler);
  SLN_UIA_SLOT(AddStructureChangedEventHandler);
  SLN_UIA_SLOT(RemoveStructureChangedEventHandler);
  SLN_UIA_SLOT(AddFocusChangedEventHandler);
  SLN_UIA_SLOT(RemoveFocusChangedEventHandler);
  SLN_UIA_SLOT(RemoveAllEventHandlers);
  SLN_UIA_SLOT(IntNativeArrayToSafeArray);
  SLN_UIA_SLOT(IntSafeArrayToNativeArray);
  SLN_UIA_SLOT(RectToVariant);
  SLN_UIA_SLOT(VariantToRect);
  SLN_UIA_SLOT(SafeArrayToRectNativeArray);
  SLN_UIA_SLOT(CreateProxyFactoryEntry);
  SLN_UIA_SLOT(get_ProxyFactoryMapping);
  SLN_UIA_SLOT(GetPropertyProgrammaticName);
  SLN_UIA_SLOT(GetPatternProgrammaticName);
  SLN_UIA_SLOT(PollForPotentialSupportedPatterns);
  SLN_UIA_SLOT(PollForPotentialSupportedProperties);
  SLN_UIA_SLOT(CheckNotSupported);
  SLN_UIA_SLOT(get_ReservedNotSupportedValue);
  SLN_UIA_SLOT(get_ReservedMixedAttributeValue);
  SLN_UIA_SLOT(ElementFromIAccessible);
  SLN_UIA_SLOT(ElementFromIAccessibleBuildCache);
};

// The base fills indexes 3 to 57, so get_AutoSetFocus is 58, put_ConnectionTimeout 61 and
// put_TransactionTimeout 63. One method missing from the base would shift all of these.
struct IUIAutomation2 : IUIAutomation {
  SLN_UIA_SLOT(get_AutoSetFocus);
  SLN_UIA_SLOT(put_AutoSetFocus);
  SLN_UIA_SLOT(get_ConnectionTimeout);
  // This limits the wait for a provider to answer a request for an element; the transaction
  // timeout below limits the wait for information about one. They bound how long an unresponsive
  // application can hold up the caller.
  virtual HRESULT STDMETHODCALLTYPE put_ConnectionTimeout(DWORD timeoutMs) = 0;
  SLN_UIA_SLOT(get_TransactionTimeout);
  virtual HRESULT STDMETHODCALLTYPE put_TransactionTimeout(DWORD timeoutMs) = 0;
};

#undef SLN_UIA_SLOT

}  // namespace sln::direct::uia
