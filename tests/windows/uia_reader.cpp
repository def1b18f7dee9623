// SPDX-License-Identifier: MIT
// What a Windows screen reader meets of the program through UI Automation, as Narrator and NVDA
// read it: each shown top-level window of the title given (the window, and the warning beside
// it) and every element below it, one line each, with its control type, its name and, where UI
// Automation gives them, its value and its text.
//
// Usage: uia_reader.exe TITLE [--invoke]
// Prints, for each window, "window NAME", then "TYPE NAME" for each element below it, and under
// each box
// "  value: TEXT" or "  value: none (HRESULT)", and likewise "  text: TEXT (N characters)". With
// --invoke, the first button is pressed through its Invoke pattern: "invoked: HRESULT". Exits 0
// once it has read the window, 1 where UI Automation is missing, 2 where no window has the title.
#include <windows.h>

#include <oleauto.h>
#include <uiautomationclient.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string utf8(const wchar_t *text, int length)
{
    if (!text || length <= 0)
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    return out;
}

// A BSTR read and freed.
std::string taken(BSTR text)
{
    std::string out = utf8(text, text ? static_cast<int>(SysStringLen(text)) : 0);
    SysFreeString(text);
    return out;
}

const char *typeName(CONTROLTYPEID type)
{
    switch (type) {
    case UIA_WindowControlTypeId:
        return "window";
    case UIA_EditControlTypeId:
        return "edit";
    case UIA_ButtonControlTypeId:
        return "button";
    case UIA_TextControlTypeId:
        return "text";
    case UIA_PaneControlTypeId:
        return "pane";
    default:
        return "other";
    }
}

void printValue(IUIAutomationElement *element)
{
    IUIAutomationValuePattern *value = nullptr;
    const HRESULT asked = element->GetCurrentPatternAs(
        UIA_ValuePatternId, IID_IUIAutomationValuePattern, reinterpret_cast<void **>(&value));
    if (FAILED(asked) || !value) {
        std::printf("  value: none (0x%08lx)\n", static_cast<unsigned long>(asked));
        return;
    }
    BSTR text = nullptr;
    value->get_CurrentValue(&text);
    std::printf("  value: %s\n", taken(text).c_str());
    value->Release();
}

// The element's whole text as a text range gives it, and its length in characters, counted by
// moving over them: a character beyond the first plane is one, as a reader moves over it.
void printText(IUIAutomationElement *element)
{
    IUIAutomationTextPattern *pattern = nullptr;
    const HRESULT asked = element->GetCurrentPatternAs(
        UIA_TextPatternId, IID_IUIAutomationTextPattern, reinterpret_cast<void **>(&pattern));
    IUIAutomationTextRange *range = nullptr;
    if (SUCCEEDED(asked) && pattern)
        pattern->get_DocumentRange(&range);
    if (!range) {
        std::printf("  text: none (0x%08lx)\n", static_cast<unsigned long>(asked));
        return;
    }
    BSTR text = nullptr;
    range->GetText(-1, &text);
    int characters = 0;
    IUIAutomationTextRange *caret = nullptr;
    range->Clone(&caret);
    if (caret) {
        caret->MoveEndpointByRange(TextPatternRangeEndpoint_End, caret,
                                   TextPatternRangeEndpoint_Start);
        caret->Move(TextUnit_Character, 1 << 20, &characters);
        caret->Release();
    }
    std::printf("  text: %s (%d characters)\n", taken(text).c_str(), characters);
    range->Release();
    pattern->Release();
}

void invoke(IUIAutomationElement *button)
{
    IUIAutomationInvokePattern *pattern = nullptr;
    HRESULT result = button->GetCurrentPatternAs(
        UIA_InvokePatternId, IID_IUIAutomationInvokePattern, reinterpret_cast<void **>(&pattern));
    if (SUCCEEDED(result) && pattern) {
        result = pattern->Invoke();
        pattern->Release();
    }
    std::printf("invoked: 0x%08lx\n", static_cast<unsigned long>(result));
}

// A window's name, then every element below it; the first button invoked where not yet.
void printTree(IUIAutomationElement *window, IUIAutomationCondition *everything, bool &invoked)
{
    BSTR name = nullptr;
    window->get_CurrentName(&name);
    std::printf("window %s\n", taken(name).c_str());
    IUIAutomationElementArray *elements = nullptr;
    window->FindAll(TreeScope_Descendants, everything, &elements);
    int count = 0;
    if (elements)
        elements->get_Length(&count);
    for (int i = 0; i < count; ++i) {
        IUIAutomationElement *element = nullptr;
        elements->GetElement(i, &element);
        CONTROLTYPEID type = 0;
        element->get_CurrentControlType(&type);
        BSTR elementName = nullptr;
        element->get_CurrentName(&elementName);
        std::printf("%s %s\n", typeName(type), taken(elementName).c_str());
        if (type == UIA_EditControlTypeId) {
            printValue(element);
            printText(element);
        }
        if (type == UIA_ButtonControlTypeId && !invoked) {
            invoke(element);
            invoked = true;
        }
        element->Release();
    }
    if (elements)
        elements->Release();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2 || argc > 3 || (argc == 3 && std::string(argv[2]) != "--invoke")) {
        std::fputs("usage: uia_reader.exe TITLE [--invoke]\n", stderr);
        return 2;
    }
    wchar_t title[256] = {};
    MultiByteToWideChar(CP_ACP, 0, argv[1], -1, title, 255);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IUIAutomation *automation = nullptr;
    const HRESULT made
        = CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER, IID_IUIAutomation,
                           reinterpret_cast<void **>(&automation));
    if (FAILED(made) || !automation) {
        std::printf("no UI Automation (0x%08lx)\n", static_cast<unsigned long>(made));
        return 1;
    }
    std::vector<HWND> windows;
    struct Search {
        const wchar_t *title;
        std::vector<HWND> *found;
    } search {title, &windows};
    EnumWindows(
        [](HWND handle, LPARAM parameter) -> BOOL {
            const auto *wanted = reinterpret_cast<Search *>(parameter);
            wchar_t text[256] = {};
            GetWindowTextW(handle, text, 255);
            if (IsWindowVisible(handle) && std::wstring(text) == wanted->title)
                wanted->found->push_back(handle);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (windows.empty()) {
        std::printf("no window\n");
        return 2;
    }
    IUIAutomationCondition *everything = nullptr;
    automation->CreateTrueCondition(&everything);
    bool invoked = argc < 3;
    for (HWND handle : windows) {
        IUIAutomationElement *window = nullptr;
        if (FAILED(automation->ElementFromHandle(handle, &window)) || !window)
            continue;
        printTree(window, everything, invoked);
        window->Release();
    }
    std::fflush(stdout);
    return 0;
}
