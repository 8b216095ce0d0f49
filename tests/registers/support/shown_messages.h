// The message boxes that the registers show while a test's scope lives, taken on the test's
// thread as the window's thread.
#pragma once

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "chess/util/gui_service.h"
#include "util/support/message_box_backend.h"

// Each box's text and flags are kept, with the window the last one was shown over, and every
// question (yes/no, or yes/no/cancel) is answered with `answer`.
class TShownMessages {
public:
    explicit TShownMessages(int answer = IDNO)
    {
        s_pCurrent = this;
        m_nAnswer = answer;
        m_pPrevious = GetGuiServiceBackend();
        InstallGuiServiceBackend(&s_backend);
        g_nGuiThreadId = std::this_thread::get_id();
    }
    ~TShownMessages()
    {
        g_nGuiThreadId = std::thread::id();
        InstallGuiServiceBackend(m_pPrevious);
        s_pCurrent = nullptr;
    }
    TShownMessages(const TShownMessages&) = delete;
    TShownMessages& operator=(const TShownMessages&) = delete;

    std::vector<std::pair<std::wstring, int>> m_shown;
    unsigned long m_nLastParent = 0;

    // The questions (yes/no boxes) among them.
    std::vector<std::wstring> Questions() const
    {
        std::vector<std::wstring> out;
        for (const auto& [text, type] : m_shown)
            if ((type & 7) == MB_YESNO) out.push_back(text);
        return out;
    }

private:
    int m_nAnswer = IDNO;
    const TGuiServiceBackend* m_pPrevious = nullptr;
    static inline TShownMessages* s_pCurrent = nullptr;
    // Defined after the class: the recording lambda reaches into the class's members, which a
    // compiler may refuse while the class is still being defined.
    static const TGuiServiceBackend s_backend;
};

inline const TGuiServiceBackend TShownMessages::s_backend = MessageBoxBackend(
    [](unsigned long parent, const std::wstring& text, const std::wstring&, int type) -> int {
        if (!s_pCurrent) return IDOK;
        s_pCurrent->m_shown.push_back({text, type});
        s_pCurrent->m_nLastParent = parent;
        const int buttons = type & 7;
        return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? s_pCurrent->m_nAnswer : IDOK;
    });
